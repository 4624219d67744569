/*
 * Wraps an IPv4 sockaddr_in, keeping address and port in network order and converting them in the
 * host-order accessors and the text form.
 */
#include "runtime/SocketAddress.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

SocketAddress::SocketAddress() : SocketAddress(IpV4Address(), 0) {}

SocketAddress::SocketAddress(const sockaddr_in* address)
{
    std::memcpy(&address_, address, sizeof address_);
}

SocketAddress::SocketAddress(const char* text, unsigned short port)
    : SocketAddress(IpV4Address(), port)
{
    IpV4Address parsed;
    if (parsed.parse(text) == 0) {
        address_.sin_addr.s_addr = parsed.getAddressInNetworkOrder();
    }
}

SocketAddress::SocketAddress(IpV4Address address, unsigned short port)
{
    // Clears the structure's padding bytes too, which the assignments below do not touch.
    std::memset(&address_, 0, sizeof address_);
    address_.sin_family = AF_INET;
    address_.sin_port = htons(port);
    address_.sin_addr.s_addr = address.getAddressInNetworkOrder();
}

unsigned int SocketAddress::getAddressInHostOrder() const
{
    return ntohl(address_.sin_addr.s_addr);
}

unsigned short SocketAddress::getPort() const
{
    return ntohs(address_.sin_port);
}

int SocketAddress::getAddressAsString(char* buffer, unsigned int size) const
{
    if (inet_ntop(AF_INET, &address_.sin_addr, buffer, size) == nullptr) {
        return -1;
    }
    const std::size_t used = std::strlen(buffer);
    const int written = std::snprintf(buffer + used, size - used, ":%d", getPort());
    if (written < 0 || used + static_cast<std::size_t>(written) >= size) {
        return -1;
    }
    return static_cast<int>(used) + written;
}
