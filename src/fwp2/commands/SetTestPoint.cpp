/*
 * Builds a test point write request.
 */
#include "fwp2/commands/SetTestPoint.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

SetTestPoint::SetTestPoint(unsigned address, unsigned value) : CommandBase(SETTESTPOINT)
{
    Brennix::Fwp2Protocol::Cmd_SetTestpoint* member = command()->mutable_settestpoint();
    member->set_address(address);
    // The value field is repeated, so the value is appended as its single entry instead of being
    // set.
    member->add_value(value);
}

SetTestPoint::~SetTestPoint() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
