#pragma once

#include "protocol/IpFilterInterface.h"

#include <string>
#include <vector>

// The admission filter the protocol set-up installs. BX3 is every
// controller's, so it is admitted from every address; the debug protocol
// writes chip registers past routing, locks and the database, so it is
// admitted only from loopback and from the networks the setting names.
class ProtocolIpFilter : public IpFilterInterface
{
public:
    struct Network
    {
        IpV4Address address;
        unsigned int prefixLength = 32;

        bool contains(IpV4Address candidate) const;
        bool operator==(const Network& other) const
        {
            return address == other.address && prefixLength == other.prefixLength;
        }
    };

    static constexpr unsigned int kMaxPrefixLength = 32;

    explicit ProtocolIpFilter(std::vector<Network> debugPeers = {});

    // The networks of the debug peers' setting; a line that names none is
    // logged and left out, so a mistake never opens the port wider.
    static std::vector<Network> loadDebugPeers();
    // "a.b.c.d" (one host) or "a.b.c.d/prefix"; false for anything else.
    static bool parseNetwork(const std::string& text, Network* network);

    bool isProtocolOnIpAllowed(IpV4Address address, ProtocolType type) override;

private:
    std::vector<Network> debugPeers_;
};
