/*
 * Decides by a peer's IPv4 address whether it may use a protocol. loadDebugPeers turns the lines
 * of the setting into networks by way of parseNetwork, and the constructor takes that list over
 * for isProtocolOnIpAllowed to search.
 */
#include "protocol/ProtocolIpFilter.h"

#include "protocol/ProtocolSettings.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {
// 127.0.0.0/8: every address of it is this host's own.
const ProtocolIpFilter::Network kLoopback = {IpV4Address(127, 0, 0, 0), 8};
constexpr unsigned int kMaxPrefixDigits = 2;
}  // namespace

bool ProtocolIpFilter::Network::contains(IpV4Address candidate) const
{
    // Answered apart, since shifting a 32-bit value by 32 is undefined.
    if (prefixLength == 0) {
        return true;
    }
    const unsigned int mask = ~0u << (kMaxPrefixLength - prefixLength);
    return (candidate.getAddressInHostOrder() & mask) == (address.getAddressInHostOrder() & mask);
}

ProtocolIpFilter::ProtocolIpFilter(std::vector<Network> debugPeers)
    : debugPeers_(std::move(debugPeers))
{}

std::vector<ProtocolIpFilter::Network> ProtocolIpFilter::loadDebugPeers()
{
    std::vector<Network> networks;
    for (const std::string& entry : ProtocolSettings::readEntries(ProtocolSettings::kDebugPeers)) {
        Network network;
        if (parseNetwork(entry, &network)) {
            networks.push_back(network);
        } else {
            CpuLog::getLog()->log(Log::Warning, "ProtocolInit", 0,
                                  "Unusable line in %s left out: %.40s",
                                  ProtocolSettings::kDebugPeers, entry.c_str());
        }
    }
    return networks;
}

// Fills a local value first, so the caller's network stays untouched on failure.
bool ProtocolIpFilter::parseNetwork(const std::string& text, Network* network)
{
    const std::string::size_type slash = text.find('/');
    Network parsed;
    // Without a slash, substr takes the whole text and the prefix keeps its default of 32.
    if (parsed.address.parse(text.substr(0, slash).c_str()) != 0) {
        return false;
    }
    if (slash != std::string::npos) {
        const std::string prefix = text.substr(slash + 1);
        // Checked before std::stoul, which throws on text without a number and would accept a
        // sign. Two digits cannot overflow; "33" gets past here and fails the range check below.
        if (prefix.empty() || prefix.size() > kMaxPrefixDigits ||
            !std::all_of(prefix.begin(), prefix.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
            return false;
        }
        parsed.prefixLength = static_cast<unsigned int>(std::stoul(prefix));
        if (parsed.prefixLength > kMaxPrefixLength) {
            return false;
        }
    }
    *network = parsed;
    return true;
}

bool ProtocolIpFilter::isProtocolOnIpAllowed(IpV4Address address, ProtocolType type)
{
    if (type != ProtocolType::Debug) {
        return true;
    }
    // With an empty list any_of is false, which leaves loopback alone.
    return kLoopback.contains(address) ||
           std::any_of(debugPeers_.begin(), debugPeers_.end(),
                       [&](const Network& network) { return network.contains(address); });
}
