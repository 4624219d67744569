#include "fwp2/commands/GetEraseStatus.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetEraseStatus::GetEraseStatus() : CommandBase(GETERASESTATUS) {}

GetEraseStatus::~GetEraseStatus() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
