/*
 * Narrows the IPv4 property to netmasks by overriding its validity test.
 */
#include "network/PropertyIpV4Netmask.h"

PropertyIpV4Netmask::PropertyIpV4Netmask(const char* name) : PropertyIpV4(name) {}

bool PropertyIpV4Netmask::isValid(const IpV4Address& address)
{
    return address.isValidNetmask();
}
