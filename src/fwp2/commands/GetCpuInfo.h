#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks for the board's CPU type and identifiers.
class GetCpuInfo : public CommandBase
{
public:
    GetCpuInfo();
    ~GetCpuInfo() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
