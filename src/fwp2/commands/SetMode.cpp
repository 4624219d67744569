/*
 * Builds a mode change request, after checking the mode.
 */
#include "fwp2/commands/SetMode.h"

#include "runtime/OsSystem.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

SetMode::SetMode(PbModeType mode) : CommandBase(SETMODE)
{
    // The check comes first so that an unlisted number never reaches the enum field.
    Os::System::verify(Brennix::Fwp2Protocol::Mode_IsValid(mode),
                       "::Brennix::Fwp2Protocol::Mode_IsValid(value)");
    command()->mutable_setmode()->set_mode(mode);
}

SetMode::~SetMode() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
