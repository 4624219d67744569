#pragma once

#include "protocol/ProtocolType.h"
#include "runtime/IpV4Address.h"

// Admission of new TCP connections, asked by the acceptor for every peer.
// This class admits every address and protocol.
class IpFilterInterface
{
public:
    IpFilterInterface() = default;
    virtual ~IpFilterInterface() = default;
    IpFilterInterface(const IpFilterInterface&) = delete;
    IpFilterInterface& operator=(const IpFilterInterface&) = delete;

    virtual bool isProtocolOnIpAllowed(IpV4Address address, ProtocolType type);
};
