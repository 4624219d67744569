#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks for the board's label.
class GetLabel : public CommandBase
{
public:
    GetLabel();
    ~GetLabel() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
