#pragma once

#include "fwp2/CommandBase.h"
#include "runtime/IpV4Address.h"

namespace PbFwp2Protocol {
namespace Linux {
namespace Command {

// Sets the IP settings of one network interface. The addresses go out as
// their network-order words: the first octet is the least significant byte.
class SetIpSettings : public CommandBase
{
public:
    SetIpSettings(bool dhcpEnabled, const IpV4Address& address, const IpV4Address& networkMask,
                  const IpV4Address& gateway, unsigned networkInterfaceNumber);
    ~SetIpSettings() override;
};

}  // namespace Command
}  // namespace Linux
}  // namespace PbFwp2Protocol
