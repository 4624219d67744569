#pragma once

#include "fwp2/CommandBase.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Reads length values at a test point.
class GetTestPoint : public CommandBase
{
public:
    GetTestPoint(unsigned address, unsigned length);
    ~GetTestPoint() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
