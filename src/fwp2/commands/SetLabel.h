#pragma once

#include "fwp2/CommandBase.h"

#include <string>

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Sets the board's label; an empty label is sent as well.
class SetLabel : public CommandBase
{
public:
    explicit SetLabel(const std::string& label);
    ~SetLabel() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
