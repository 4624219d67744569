#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Asks for the package version record of the board.
class GetPackageVersion : public CommandBase
{
public:
    GetPackageVersion();
    ~GetPackageVersion() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
