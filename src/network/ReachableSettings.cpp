/*
 * Judges a settings record by bit arithmetic on addresses in host order and answers with the first
 * thing wrong, or with an empty text. readAddresses() supplies the list of addresses in use:
 * refusal() searches it for another interface's claim to the address, isOwnAddress() for the
 * sender of a datagram. Nothing is kept between calls, so the caller decides how fresh the list
 * is.
 */
#include "network/ReachableSettings.h"

#include "runtime/FileDescriptor.h"

#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {

// Room for the addresses of a controller's network, with plenty to spare;
// a network with more is read again with twice the room.
constexpr size_t kFirstRoom = 32;
// Doubling from 32 reaches 4096 at the eighth try, which is the last.
constexpr size_t kMostRoom = 4096;

unsigned int inHostOrder(const IpV4Address& address)
{
    return address.getAddressInHostOrder();
}

// Not 0.0.0.0/8, loopback, multicast, the reserved block or the limited
// broadcast.
bool isHostAddress(const IpV4Address& address)
{
    const unsigned int first = inHostOrder(address) >> 24;
    // One comparison with 224 covers multicast, the reserved block and 255.255.255.255.
    return first != 0 && first != 127 && first < 224;
}

bool isLoopback(const IpV4Address& address)
{
    return inHostOrder(address) >> 24 == 127;
}

int onesOf(const IpV4Address& netmask)
{
    unsigned int mask = inHostOrder(netmask);
    int length = 0;
    while ((mask & 0x80000000u) != 0) {
        ++length;
        mask <<= 1;
    }
    return length;
}

// An address of the subnet that is neither its network nor its broadcast
// address.
bool isHostOfSubnet(const IpV4Address& address, const IpV4Address& netmask)
{
    const unsigned int mask = inHostOrder(netmask);
    const unsigned int host = inHostOrder(address) & ~mask;
    return host != 0 && host != ~mask;
}

bool sameSubnet(const IpV4Address& one, const IpV4Address& other, const IpV4Address& netmask)
{
    const unsigned int mask = inHostOrder(netmask);
    return (inHostOrder(one) & mask) == (inHostOrder(other) & mask);
}

// The label "eth0:1" gives "eth0"; without a colon find() returns npos and substr() keeps the
// whole text. strnlen() bounds the read if the label fills its field.
std::string interfaceOfLabel(const char* label, size_t size)
{
    const std::string text(label, strnlen(label, size));
    return text.substr(0, text.find(':'));
}

}  // namespace

bool ReachableSettings::readAddresses(int socket, Addresses* addresses)
{
    for (size_t room = kFirstRoom; room <= kMostRoom; room *= 2) {
        std::vector<ifreq> entries(room);
        ifconf request = {};
        request.ifc_len = static_cast<int>(entries.size() * sizeof(ifreq));
        request.ifc_req = entries.data();
        if (::ioctl(socket, SIOCGIFCONF, &request) != 0) {
            return false;
        }
        // The kernel has replaced ifc_len with the number of bytes it filled in.
        const size_t count = static_cast<size_t>(request.ifc_len) / sizeof(ifreq);
        // A full buffer may have cut the list: read it again with more room.
        if (count == entries.size()) {
            continue;
        }
        // Cleared after the read succeeded, so a failure leaves the caller's list as it was.
        addresses->clear();
        for (size_t i = 0; i < count; ++i) {
            if (entries[i].ifr_addr.sa_family != AF_INET) {
                continue;
            }
            sockaddr_in address;
            std::memcpy(&address, &entries[i].ifr_addr, sizeof(address));
            addresses->push_back({interfaceOfLabel(entries[i].ifr_name, IFNAMSIZ),
                                  IpV4Address(address.sin_addr.s_addr)});
        }
        return true;
    }
    // Even the largest buffer came back full. No call failed, so errno is set by hand.
    errno = ENOBUFS;
    return false;
}

bool ReachableSettings::readAddresses(Addresses* addresses)
{
    FileDescriptor probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    return probe.isValid() && readAddresses(probe.getRawFileDescriptor(), addresses);
}

std::string ReachableSettings::refusal(const NetworkNode::NetworkSettings& settings,
                                       const char* interfaceName, const Addresses& addresses)
{
    if (settings.dhcp) {
        return std::string();
    }
    const std::string address = settings.address.getAsString();
    if (!isHostAddress(settings.address)) {
        return "the address " + address + " is no host's";
    }
    const int prefix = onesOf(settings.netmask);
    if (!settings.netmask.isValidNetmask() || prefix < 1 || prefix > 30) {
        return "the netmask " + settings.netmask.getAsString() + " leaves no subnet";
    }
    if (!isHostOfSubnet(settings.address, settings.netmask)) {
        return "the address " + address + " is not a host of its subnet";
    }
    for (const InterfaceAddress& other : addresses) {
        // The address may already be on the interface being set, so a change of the mask or the
        // gateway alone is not refused.
        if (other.address == settings.address && other.interface != interfaceName) {
            return "the address " + address + " is the one of " + other.interface;
        }
    }
    const IpV4Address none;
    if (settings.gateway != none &&
        (!sameSubnet(settings.gateway, settings.address, settings.netmask) ||
         !isHostOfSubnet(settings.gateway, settings.netmask) ||
         settings.gateway == settings.address)) {
        return "the gateway " + settings.gateway.getAsString() + " is no other host of " + address +
               "'s subnet";
    }
    return std::string();
}

std::string ReachableSettings::describe(const NetworkNode::NetworkSettings& settings)
{
    if (settings.dhcp) {
        return "DHCP";
    }
    return "static address " + settings.address.getAsString() + ", netmask " +
           settings.netmask.getAsString() + ", gateway " + settings.gateway.getAsString();
}

bool ReachableSettings::isOwnAddress(const IpV4Address& address, const Addresses& addresses)
{
    if (isLoopback(address)) {
        return true;
    }
    for (const InterfaceAddress& own : addresses) {
        if (own.address == address) {
            return true;
        }
    }
    return false;
}
