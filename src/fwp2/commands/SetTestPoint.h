#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Writes one value at a test point.
class SetTestPoint : public CommandBase
{
public:
    SetTestPoint(unsigned address, unsigned value);
    ~SetTestPoint() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
