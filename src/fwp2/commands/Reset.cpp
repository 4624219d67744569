/*
 * Builds a restart request once the reset type has been checked.
 */
#include "fwp2/commands/Reset.h"

#include "runtime/OsSystem.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

Reset::Reset(Brennix::Fwp2Protocol::ResetType type) : CommandBase(RESET)
{
    // Runs before the field is set, because an enum cast from a number can hold an unlisted value.
    Os::System::verify(Brennix::Fwp2Protocol::ResetType_IsValid(type),
                       "::Brennix::Fwp2Protocol::ResetType_IsValid(value)");
    command()->mutable_reset()->set_type(type);
}

Reset::~Reset() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
