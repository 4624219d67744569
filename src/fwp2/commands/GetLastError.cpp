#include "fwp2/commands/GetLastError.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetLastError::GetLastError() : CommandBase(GETLASTERROR) {}

GetLastError::~GetLastError() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
