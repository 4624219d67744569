#pragma once

#include "fwp2/CommandBase.h"
#include "identity/PbPackageVersion.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Writes the package version record of the board.
class SetPackageVersion : public CommandBase
{
public:
    explicit SetPackageVersion(const PbUid2::PbPackageVersion& version);
    ~SetPackageVersion() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
