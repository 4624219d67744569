#pragma once

#include <string>

// An IPv4 address, kept as the 32-bit word in network byte order (the form
// the socket interfaces take). Copied by value.
class IpV4Address
{
public:
    // Dotted text of the longest address with its terminator.
    static constexpr unsigned int kTextSize = 16;

    IpV4Address() = default;
    explicit IpV4Address(unsigned int addressInNetworkOrder);
    // a is the first octet on the wire.
    IpV4Address(unsigned char a, unsigned char b, unsigned char c, unsigned char d);
    // For literals and trusted text only: anything that is not an address
    // stops the process. Text from outside goes through parse().
    explicit IpV4Address(const char* text);

    // 0, or -1 with the address unchanged when the text is not an address.
    [[nodiscard]] int parse(const char* text);

    std::string getAsString() const;
    // 0, or -1 when the buffer cannot hold the text and its terminator.
    [[nodiscard]] int getAsText(char* buffer, unsigned int size) const;

    void setAddressInNetworkOrder(unsigned int address) { address_ = address; }
    unsigned int getAddressInNetworkOrder() const { return address_; }
    void setAddressInHostOrder(unsigned int address);
    unsigned int getAddressInHostOrder() const;

    // low <= this <= high numerically; false when a bound is not an address.
    bool isInRange(const char* low, const char* high) const;
    // Ones followed only by zeros; 0.0.0.0 and 255.255.255.255 included.
    bool isValidNetmask() const;

    bool operator==(const IpV4Address& other) const { return address_ == other.address_; }
    bool operator!=(const IpV4Address& other) const { return address_ != other.address_; }

private:
    unsigned int address_ = 0;
};

// A fixed order for ordered containers: the network-order word read as a
// number, so the fourth octet weighs most. Not the order of dotted addresses.
bool operator<(const IpV4Address& left, const IpV4Address& right);
