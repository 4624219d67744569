#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks for the IP settings of one network interface of the board.
class GetIpSettings : public CommandBase
{
public:
    explicit GetIpSettings(unsigned networkInterfaceNumber);
    ~GetIpSettings() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
