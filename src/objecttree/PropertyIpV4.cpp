/*
 * Stores an IPv4 address and converts it from and to text. A SET text is parsed and then passed to
 * setAddress, so text and typed writes meet the same isValid check and the same comparison in
 * changeValue.
 */
#include "objecttree/PropertyIpV4.h"

#include "runtime/LockGuard.h"

PropertyIpV4::PropertyIpV4(const char* name) : Property(name) {}

PropertyIpV4::~PropertyIpV4() = default;

bool PropertyIpV4::isValid(const IpV4Address&)
{
    return true;
}

IpV4Address PropertyIpV4::getAddress() const
{
    LockGuard guard(getLock());
    return address_;
}

int PropertyIpV4::setAddress(const IpV4Address& address)
{
    if (!isValid(address)) {
        return BX3_INVALID_VALUE;
    }
    return static_cast<int>(changeValue(address_, address));
}

Bx3ErrorCodes_t PropertyIpV4::readValueFromString(const char* text, unsigned int)
{
    // Parsed into a local, so a text that fails to parse leaves address_ untouched.
    IpV4Address address;
    if (address.parse(text) != 0) {
        return BX3_INVALID_VALUE;
    }
    return static_cast<Bx3ErrorCodes_t>(setAddress(address));
}

Bx3ErrorCodes_t PropertyIpV4::writeValueToString(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    // getAddress returns a copy made under the lock; the formatting then works on that copy with
    // the lock released.
    if (getAddress().getAsText(buffer, size) != 0) {
        buffer[0] = '\0';
        return BX3_INTERNAL_ERROR;
    }
    return BX3_OK;
}
