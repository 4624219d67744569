#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks how far the erase has come.
class GetEraseStatus : public CommandBase
{
public:
    GetEraseStatus();
    ~GetEraseStatus() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
