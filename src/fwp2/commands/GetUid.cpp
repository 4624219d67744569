#include "fwp2/commands/GetUid.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetUid::GetUid(unsigned index) : CommandBase(GETUID)
{
    command()->mutable_getuid()->set_index(index);
}

GetUid::~GetUid() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
