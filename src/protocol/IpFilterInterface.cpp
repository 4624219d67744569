/*
 * The default answer, given without looking at either argument; a subclass overrides it to refuse.
 */
#include "protocol/IpFilterInterface.h"

bool IpFilterInterface::isProtocolOnIpAllowed(IpV4Address, ProtocolType)
{
    return true;
}
