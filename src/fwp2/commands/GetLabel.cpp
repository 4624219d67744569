#include "fwp2/commands/GetLabel.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetLabel::GetLabel() : CommandBase(GETLABEL) {}

GetLabel::~GetLabel() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
