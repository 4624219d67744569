#pragma once

#include "objecttree/PropertyIpV4.h"

// A netmask: ones followed only by zeros (0.0.0.0 and 255.255.255.255
// included); any other address is refused with 4.
class PropertyIpV4Netmask : public PropertyIpV4
{
public:
    explicit PropertyIpV4Netmask(const char* name);

    bool isValid(const IpV4Address& address) override;
};
