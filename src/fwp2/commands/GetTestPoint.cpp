/*
 * Builds a test point read request: address and length go into the same submessage as given, with
 * no check of either.
 */
#include "fwp2/commands/GetTestPoint.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetTestPoint::GetTestPoint(unsigned address, unsigned length) : CommandBase(GETTESTPOINT)
{
    Brennix::Fwp2Protocol::Cmd_GetTestpoint* member = command()->mutable_gettestpoint();
    member->set_address(address);
    member->set_length(length);
}

GetTestPoint::~GetTestPoint() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
