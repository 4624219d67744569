#include "fwp2/commands/GetMode.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetMode::GetMode() : CommandBase(GETMODE) {}

GetMode::~GetMode() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
