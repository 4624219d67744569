/*
 * Builds the request by wrapping its nested version record and assigning the caller's version
 * through that wrapper, which fills the command itself.
 */
#include "fwp2/commands/SetPackageVersion.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

SetPackageVersion::SetPackageVersion(const PbUid2::PbPackageVersion& version)
    : CommandBase(SETPACKAGEVERSION)
{
    PbUid2::PbPackageVersion record(
        command()->mutable_setpackageversion()->mutable_packageversion());
    record = version;
}

SetPackageVersion::~SetPackageVersion() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
