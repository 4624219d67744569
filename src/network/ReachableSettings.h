#pragma once

#include "network/NetworkNode.h"
#include "runtime/IpV4Address.h"

#include <string>
#include <vector>

// The one rule for what IP settings of the user interface may be applied:
// those that leave the controller reachable there. The NETWORK node's apply
// and the remote IP listener both take it; what it refuses is never written.
//
// With DHCP on the static values are only kept, so nothing is checked. With
// DHCP off: the address is a host's (not 0.0.0.0/8, loopback, multicast,
// reserved or the limited broadcast), neither the network nor the broadcast
// address of its subnet, and no address of another interface of the
// controller's network; the mask is contiguous, with 1 to 30 one bits;
// the gateway is 0.0.0.0 (none) or another host of the address's subnet.
class ReachableSettings
{
public:
    struct InterfaceAddress
    {
        std::string interface;  // the address's label up to a ':'
        IpV4Address address;
    };
    using Addresses = std::vector<InterfaceAddress>;

    // Every IPv4 address of the socket's network, with its interface; false
    // (errno set) when they cannot be read.
    static bool readAddresses(int socket, Addresses* addresses);
    // The same through a socket of the calling thread's network.
    static bool readAddresses(Addresses* addresses);

    // Empty when the settings may be applied to the interface, else what
    // is wrong with them ("the address 127.0.0.5 is no host's", ...).
    static std::string refusal(const NetworkNode::NetworkSettings& settings,
                               const char* interfaceName, const Addresses& addresses);
    // "DHCP", or "static address 192.168.0.50, netmask 255.255.255.0,
    // gateway 192.168.0.1": settings in a log line.
    static std::string describe(const NetworkNode::NetworkSettings& settings);
    // Loopback, or an address of any interface of the controller's network:
    // a sender on the controller itself.
    static bool isOwnAddress(const IpV4Address& address, const Addresses& addresses);
};
