#pragma once

#include "runtime/IpV4Address.h"

#include <netinet/in.h>

// An IPv4 address and port as the socket calls take them.
class SocketAddress
{
public:
    // Longest "255.255.255.255:65535" with its terminator.
    static constexpr unsigned int kTextSize = 22;

    SocketAddress();
    explicit SocketAddress(const sockaddr_in* address);
    // Text that is no dotted IPv4 address gives 0.0.0.0.
    SocketAddress(const char* text, unsigned short port);
    SocketAddress(IpV4Address address, unsigned short port);

    sockaddr_in getRawAddress() const { return address_; }
    unsigned int getAddressInNetworkOrder() const { return address_.sin_addr.s_addr; }
    unsigned int getAddressInHostOrder() const;
    IpV4Address getIpAddress() const { return IpV4Address(address_.sin_addr.s_addr); }
    unsigned short getPort() const;

    // "a.b.c.d:port"; the text length, or -1 when it does not fit with its
    // terminator (the buffer then holds a cut text).
    int getAddressAsString(char* buffer, unsigned int size) const;

private:
    sockaddr_in address_;
};
