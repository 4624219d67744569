#include "fwp2/commands/SetUid.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

SetUid::SetUid(const PbUid2::PbUid2& uid, unsigned index) : CommandBase(SETUID)
{
    Brennix::Fwp2Protocol::Cmd_SetUid* member = command()->mutable_setuid();
    member->set_index(index);
    // The wrapping value writes the copy into the member's record.
    PbUid2::PbUid2 record(member->mutable_uid());
    record = uid;
}

SetUid::~SetUid() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
