#include "fwp2/commands/GetPackageVersion.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetPackageVersion::GetPackageVersion() : CommandBase(GETPACKAGEVERSION) {}

GetPackageVersion::~GetPackageVersion() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
