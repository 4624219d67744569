/*
 * Turns an accepted TCP stream into a protocol client, or drops it when its port has no protocol,
 * the IP filter says no or no personality can be built. The port selects the protocol, and the
 * protocol selects both the question to the filter and the personality; the client gets its
 * timeouts and the origin policy before it is returned. Refusals reported through
 * connectionRefused are only logged, with a burst from one address folded into few lines. Port
 * table, filter and policy are static, so all acceptors share them.
 */
#include "protocol/TcpProtocolClientAcceptor.h"

#include "protocol/IpFilterInterface.h"
#include "protocol/ProtocolPersonality.h"
#include "protocol/ProtocolPersonalityFactory.h"
#include "protocol/TcpProtocolClient.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/SocketAddress.h"
#include "runtime/TcpStream.h"

#include <algorithm>
#include <memory>

namespace {
std::map<unsigned short, ProtocolType> initialPortMap()
{
    // Literals, not portBX2 and its siblings: a new value in one of those leaves this table as it
    // is.
    return {{10001, ProtocolType::BX2},
            {6107, ProtocolType::BX3},
            {1123, ProtocolType::P2},
            {666, ProtocolType::Debug}};
}
}  // namespace

unsigned short TcpProtocolClientAcceptor::portBX2 = 10001;
unsigned short TcpProtocolClientAcceptor::portBX3 = 6107;
unsigned short TcpProtocolClientAcceptor::portExtron = 1123;
unsigned short TcpProtocolClientAcceptor::portDebug = 666;
std::map<unsigned short, ProtocolType> TcpProtocolClientAcceptor::protocolPortMap =
    initialPortMap();
IpFilterInterface* TcpProtocolClientAcceptor::ipFilter = nullptr;
const WebSocketOriginPolicy* TcpProtocolClientAcceptor::originPolicy = nullptr;

void TcpProtocolClientAcceptor::initProtocolPortMap()
{
    // Replaces the whole table, so ports added or changed since program start are gone afterwards.
    protocolPortMap = initialPortMap();
}

TcpClientHandler* TcpProtocolClientAcceptor::getNewClient(TcpStream* accepted)
{
    // Owned from the first line on, so that each early return below deletes the stream.
    std::unique_ptr<TcpStream> stream(accepted);
    if (!stream) {
        return nullptr;
    }
    const unsigned short port = getPort();
    auto entry = protocolPortMap.find(port);
    if (entry == protocolPortMap.end()) {
        CpuLog::getLog()->log(Log::Warning, "CPU", port, "Port not supported!");
        return nullptr;
    }
    const ProtocolType type = entry->second;
    const SocketAddress* peer = stream->getRemoteAddress();
    // Without a filter every address is admitted. The filter is asked about address and protocol,
    // not about the port.
    if (ipFilter != nullptr && !ipFilter->isProtocolOnIpAllowed(peer->getIpAddress(), type)) {
        char text[SocketAddress::kTextSize];
        peer->getAddressAsString(text, sizeof text);
        CpuLog::getLog()->log(Log::Warning, "CPU", 0, "Connection not allowed on port %d from %s!",
                              port, text);
        return nullptr;
    }
    std::unique_ptr<ProtocolPersonality> personality = ProtocolPersonalityFactory::build(type);
    if (!personality) {
        // A protocol without a personality could not take a single command.
        CpuLog::getLog()->log(Log::Warning, "CPU", port, "Port not supported!");
        return nullptr;
    }
    // The client takes over stream and personality here; its settings follow before the caller can
    // serve it.
    auto* client = new TcpProtocolClient(stream.release(), std::move(personality), nullptr);
    client->setIdleTimeoutMs(idleTimeoutMs_);
    client->setUnfinishedTimeoutMs(unfinishedTimeoutMs_);
    client->setOriginPolicy(originPolicy);
    return client;
}

void TcpProtocolClientAcceptor::connectionRefused(const TcpStream& stream, TcpAdmission why)
{
    const SocketAddress* peer = stream.getRemoteAddress();
    const auto now = std::chrono::steady_clock::now();
    auto entry = refused_.find(peer->getAddressInNetworkOrder());
    if (entry == refused_.end()) {
        // A full table gives up the peer whose latest refusal lies furthest back; should that peer
        // return, it counts as new.
        if (refused_.size() >= kMaxRefusedPeers) {
            refused_.erase(std::min_element(
                refused_.begin(), refused_.end(),
                [](const auto& a, const auto& b) { return a.second.last < b.second.last; }));
        }
        entry = refused_.emplace(peer->getAddressInNetworkOrder(), Refusals()).first;
    } else if (now - entry->second.last < kRefusalBurstGap &&
               now - entry->second.logged < kRefusalReminder) {
        // The same burst: its first refusal was logged.
        entry->second.last = now;
        // The time of the latest refusal moves along, so the gap that ends a burst is measured
        // from the last refusal, not from the logged one.
        ++entry->second.unlogged;
        return;
    }
    // Reached by a new peer, after a gap, or when a reminder is due. With a refusal every 5 s from
    // 0 s on, the one at 0 s is logged, those at 5 to 55 s are counted, and the one at 60 s logs
    // "11 more since".
    const bool sameBurst = now - entry->second.last < kRefusalBurstGap;
    Refusals& refusals = entry->second;
    char text[SocketAddress::kTextSize];
    peer->getAddressAsString(text, sizeof text);
    const char* reason =
        why == TcpAdmission::PeerFull ? "its address holds all it may" : "every slot is taken";
    if (sameBurst) {
        CpuLog::getLog()->log(Log::Warning, "TCP", getPort(),
                              "Connection on port %d from %s refused: %s (%u more since)",
                              getPort(), text, reason, refusals.unlogged);
    } else {
        CpuLog::getLog()->log(Log::Warning, "TCP", getPort(),
                              "Connection on port %d from %s refused: %s", getPort(), text, reason);
    }
    refusals.last = now;
    refusals.logged = now;
    refusals.unlogged = 0;
}
