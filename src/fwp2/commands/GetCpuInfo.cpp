#include "fwp2/commands/GetCpuInfo.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetCpuInfo::GetCpuInfo() : CommandBase(GETCPUINFO) {}

GetCpuInfo::~GetCpuInfo() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
