#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyLimitedInteger.h"
#include "protocol/TcpProtocolClientServerThread.h"

#include <memory>

class IpFilterInterface;
class Log;
class TcpProtocolClientAcceptor;
class WebSocketOriginPolicy;

// "PROTOCOL": the protocol ports the controller serves, and the TCP server
// behind them (the thread "ClientHandler", the BX3 and debug listeners).
class ProtocolConfigNode : public Bx3Node
{
public:
    // A TCP port number.
    class PropertyPort : public PropertyLimitedInteger
    {
    public:
        static constexpr int kMaxPort = 65535;

        explicit PropertyPort(const char* name) : PropertyLimitedInteger(name, 0, kMaxPort) {}
    };

    static constexpr int kBx3Port = 6107;
    static constexpr int kHttpPort = 80;
    // Slots for the controllers of the network, and as many for programs
    // on the device; kSharedBx3Clients more for either, so that the front
    // panel gets in while the network holds every slot of its own.
    static constexpr unsigned int kMaxBx3Clients = 16;
    static constexpr unsigned int kSharedBx3Clients = 4;
    static constexpr unsigned int kMaxDebugClients = 1;

    // The namespace text is kept by pointer: the caller keeps it alive.
    ProtocolConfigNode(Log* log, const char* netnsPath);
    ~ProtocolConfigNode() override;

    [[nodiscard]] int init();
    void loadFromDb();
    // Only the BX3 port and the debug port are served from here on.
    void setPorts();
    // Reads the protocol settings: the debug port is served to loopback and
    // the networks of its setting and lets a silent client go; WebSocket
    // pages of the origins listed are admitted besides the device's own;
    // a BX3 client that holds an unfinished line too long is let go, and
    // one network address holds at most the connections its setting gives.
    [[nodiscard]] int initProtocol();
    // Each port is opened on its own: one that cannot be opened does not
    // keep the other from being served. 0 when both listen, else -1 (the
    // thread still serves the one that does).
    [[nodiscard]] int startThread();
    int stopThread();

    int getBx3Port() { return bx3Port_->getValue(); }
    int getHttpPort() { return httpPort_->getValue(); }
    // The WebSocket origin rule of both ports, made by initProtocol (null
    // until then); the daemon tells it the device's names.
    WebSocketOriginPolicy* getOriginPolicy() { return originPolicy_.get(); }

private:
    // Opens one listener and hands it to the thread; false when it failed.
    [[nodiscard]] bool openPort(TcpProtocolClientAcceptor& acceptor, unsigned short port,
                                const TcpClientLimits& limits);

    TcpProtocolClientServerThread serverThread_;
    std::unique_ptr<TcpProtocolClientAcceptor> bx3Acceptor_;
    std::unique_ptr<TcpProtocolClientAcceptor> debugAcceptor_;
    std::shared_ptr<PropertyPort> bx3Port_;
    std::shared_ptr<PropertyPort> httpPort_;
    const char* netnsPath_;
    Log* log_;
    std::unique_ptr<IpFilterInterface> ipFilter_;
    std::unique_ptr<WebSocketOriginPolicy> originPolicy_;
    unsigned int bx3PeerConnections_ = kMaxBx3Clients;
};
