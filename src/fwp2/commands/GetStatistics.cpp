#include "fwp2/commands/GetStatistics.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetStatistics::GetStatistics() : CommandBase(GETSTATISTICS) {}

GetStatistics::~GetStatistics() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
