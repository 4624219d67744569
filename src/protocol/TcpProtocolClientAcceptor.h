#pragma once

#include "protocol/ProtocolType.h"
#include "runtime/TcpClientAcceptor.h"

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

    // Its clients are let go after idleTimeoutMs of silence; 0 never.
    explicit TcpProtocolClientAcceptor(unsigned int idleTimeoutMs = 0)
        : idleTimeoutMs_(idleTimeoutMs)
    {}

    TcpClientHandler* getNewClient() override;

private:
    unsigned int idleTimeoutMs_;
};
