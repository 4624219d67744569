/*
 * Builds the version query: the base takes the command code, and the file name then goes into the
 * matching submessage.
 */
#include "fwp2/commands/GetFirmwareVersion.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetFirmwareVersion::GetFirmwareVersion(const std::string& fileName)
    : CommandBase(GETFIRMWAREVERSION)
{
    command()->mutable_getfirmwareversion()->set_firmwarefilename(fileName);
}

GetFirmwareVersion::~GetFirmwareVersion() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
