#pragma once

#include "protocol/ProtocolType.h"
#include "runtime/TcpClientAcceptor.h"

#include <chrono>
#include <cstdint>
#include <map>

class IpFilterInterface;
class WebSocketOriginPolicy;

// The listener of one protocol port: every accepted peer that the port table
// and the IP filter admit becomes a TcpProtocolClient with the personality
// of the port's protocol.
class TcpProtocolClientAcceptor : public TcpClientAcceptor
{
public:
    static unsigned short portBX2;
    static unsigned short portBX3;
    static unsigned short portExtron;
    static unsigned short portDebug;
    // Which protocol each served port speaks; a port not in it gets no client.
    static std::map<unsigned short, ProtocolType> protocolPortMap;
    // Not owned; the protocol set-up installs it before the server runs.
    static IpFilterInterface* ipFilter;
    // Not owned; handed to every client, installed with the filter.
    static const WebSocketOriginPolicy* originPolicy;

    // The four ports and their protocols as at program start.
    static void initProtocolPortMap();

    // A refused peer is logged once a burst: again only once none of its
    // connections was refused for this long, or a while into a long burst
    // with the count refused meanwhile.
    static constexpr std::chrono::seconds kRefusalBurstGap{10};
    static constexpr std::chrono::seconds kRefusalReminder{60};
    // The peers whose refusals are counted; beyond, the oldest is forgotten.
    static constexpr std::size_t kMaxRefusedPeers = 64;

    // Its clients are let go after idleTimeoutMs of silence; 0 never.
    explicit TcpProtocolClientAcceptor(unsigned int idleTimeoutMs = 0)
        : idleTimeoutMs_(idleTimeoutMs)
    {}

    // Its clients are let go once they have held an unfinished line or
    // opening request for this long; 0 never. Before the server runs.
    void setUnfinishedTimeoutMs(unsigned int timeoutMs) { unfinishedTimeoutMs_ = timeoutMs; }

    TcpClientHandler* getNewClient(TcpStream* stream) override;
    void connectionRefused(const TcpStream& stream, TcpAdmission why) override;

private:
    struct Refusals
    {
        std::chrono::steady_clock::time_point last;
        std::chrono::steady_clock::time_point logged;
        unsigned int unlogged = 0;
    };

    unsigned int idleTimeoutMs_;
    unsigned int unfinishedTimeoutMs_ = 0;
    // By peer address (network order); only on the server thread.
    std::map<uint32_t, Refusals> refused_;
};
