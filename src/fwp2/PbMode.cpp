#include "fwp2/PbMode.h"

#include "runtime/OsSystem.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Response {

void PbMode::setMode(PbModeType mode)
{
    // The generated setter checks only in debug builds.
    Os::System::verify(Brennix::Fwp2Protocol::Mode_IsValid(mode),
                       "::Brennix::Fwp2Protocol::Mode_IsValid(value)");
    mode_->set_mode(mode);
}

}  // namespace Response
}  // namespace Linux
}  // namespace PbFwp2Protocol
