#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks for the board's mode.
class GetMode : public CommandBase
{
public:
    GetMode();
    ~GetMode() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
