#include "fwp2/commands/GetFirmwareList.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetFirmwareList::GetFirmwareList() : CommandBase(GETFIRMWARELIST) {}

GetFirmwareList::~GetFirmwareList() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
