/*
 * Converts an IPv4 address between dotted text, host-order numbers and the stored network-order
 * word, and compares addresses. Text enters through parse(), which the text constructor and
 * isInRange() share. Numeric work goes through the host-order accessors, because the stored word's
 * numeric value depends on the host's byte order.
 */
#include "runtime/IpV4Address.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

IpV4Address::IpV4Address(unsigned int addressInNetworkOrder) : address_(addressInNetworkOrder) {}

IpV4Address::IpV4Address(unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    setAddressInHostOrder(static_cast<unsigned int>(a) << 24 | static_cast<unsigned int>(b) << 16 |
                          static_cast<unsigned int>(c) << 8 | d);
}

IpV4Address::IpV4Address(const char* text)
{
    if (text == nullptr || parse(text) != 0) {
        std::fprintf(stderr, "IpV4Address: assertion failed: \"%s\" is not an IPv4 address\n",
                     text == nullptr ? "(null)" : text);
        std::abort();
    }
}

int IpV4Address::parse(const char* text)
{
    // Parsing into a local keeps address_ untouched when the text is refused.
    in_addr parsed;
    if (text == nullptr || inet_pton(AF_INET, text, &parsed) != 1) {
        return -1;
    }
    address_ = parsed.s_addr;
    return 0;
}

std::string IpV4Address::getAsString() const
{
    char buffer[kTextSize];
    if (getAsText(buffer, sizeof buffer) != 0) {
        return std::string();
    }
    return buffer;
}

int IpV4Address::getAsText(char* buffer, unsigned int size) const
{
    in_addr address;
    address.s_addr = address_;
    return inet_ntop(AF_INET, &address, buffer, size) == nullptr ? -1 : 0;
}

void IpV4Address::setAddressInHostOrder(unsigned int address)
{
    address_ = htonl(address);
}

unsigned int IpV4Address::getAddressInHostOrder() const
{
    return ntohl(address_);
}

bool IpV4Address::isInRange(const char* low, const char* high) const
{
    IpV4Address lowAddress;
    IpV4Address highAddress;
    if (lowAddress.parse(low) != 0 || highAddress.parse(high) != 0) {
        return false;
    }
    unsigned int value = getAddressInHostOrder();
    return lowAddress.getAddressInHostOrder() <= value &&
           value <= highAddress.getAddressInHostOrder();
}

bool IpV4Address::isValidNetmask() const
{
    uint32_t mask = getAddressInHostOrder();
    // ~m & -m is 0 exactly when the set bits of m form one leading run.
    return (~mask & (0u - mask)) == 0;
}

bool operator<(const IpV4Address& left, const IpV4Address& right)
{
    const unsigned int l = left.getAddressInNetworkOrder();
    const unsigned int r = right.getAddressInNetworkOrder();
    // Read the stored bytes as a little-endian number whatever the host.
    auto asLittleEndian = [](unsigned int word) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(&word);
        return static_cast<unsigned int>(b[3]) << 24 | static_cast<unsigned int>(b[2]) << 16 |
               static_cast<unsigned int>(b[1]) << 8 | b[0];
    };
    return asLittleEndian(l) < asLittleEndian(r);
}
