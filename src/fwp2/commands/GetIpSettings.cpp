/*
 * Builds the query for one interface's IP settings; the interface number is passed on as given,
 * without a range check.
 */
#include "fwp2/commands/GetIpSettings.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

GetIpSettings::GetIpSettings(unsigned networkInterfaceNumber) : CommandBase(GETIPSETTINGS)
{
    command()->mutable_getipsettings()->set_networkinterfacenumber(networkInterfaceNumber);
}

GetIpSettings::~GetIpSettings() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
