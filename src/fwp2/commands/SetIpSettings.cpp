/*
 * Builds the request that configures one interface, with all its fields set in the constructor.
 */
#include "fwp2/commands/SetIpSettings.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

SetIpSettings::SetIpSettings(bool dhcpEnabled, const IpV4Address& address,
                             const IpV4Address& networkMask, const IpV4Address& gateway,
                             unsigned networkInterfaceNumber)
    : CommandBase(SETIPSETTINGS)
{
    Brennix::Fwp2Protocol::Cmd_SetIpSettings* member = command()->mutable_setipsettings();
    member->set_networkinterfacenumber(networkInterfaceNumber);
    // The static address, mask and gateway are filled in even when DHCP is enabled.
    member->set_dhcpenabled(dhcpEnabled);
    member->set_staticipaddress(address.getAddressInNetworkOrder());
    member->set_staticnetworkmask(networkMask.getAddressInNetworkOrder());
    member->set_staticgateway(gateway.getAddressInNetworkOrder());
}

SetIpSettings::~SetIpSettings() = default;

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
