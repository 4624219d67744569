/*
 * Builds the request that carries a version record together with its file name.
 */
#include "fwp2/commands/SetFirmwareVersion.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

SetFirmwareVersion::SetFirmwareVersion(const std::string& fileName,
                                       const PbUid2::PbFirmwareVersion& version)
    : CommandBase(SETFIRMWAREVERSION)
{
    Brennix::Fwp2Protocol::Cmd_SetFirmwareVersion* member = command()->mutable_setfirmwareversion();
    member->set_firmwarefilename(fileName);
    // The wrapper is constructed on the submessage's own record, so the assignment fills the
    // outgoing command.
    PbUid2::PbFirmwareVersion record(member->mutable_firmwareversion());
    record = version;
}

SetFirmwareVersion::~SetFirmwareVersion() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
