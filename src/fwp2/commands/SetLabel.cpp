#include "fwp2/commands/SetLabel.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

SetLabel::SetLabel(const std::string& label) : CommandBase(SETLABEL)
{
    command()->mutable_setlabel()->set_label(label);
}

SetLabel::~SetLabel() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
