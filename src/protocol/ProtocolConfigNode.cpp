/*
 * Fixes the two port numbers, builds the admission rules and both listeners, and runs the
 * listeners on one server thread. init has to come before startThread, which verifies that both
 * acceptors exist and takes the BX3 port from the property that loadFromDb sets. The filter and
 * the origin policy belong to this node but are published through static raw pointers of the
 * acceptor class, so the destructor has to withdraw them.
 */
#include "protocol/ProtocolConfigNode.h"

#include "protocol/ProtocolIpFilter.h"
#include "protocol/ProtocolSettings.h"
#include "protocol/TcpProtocolClientAcceptor.h"
#include "protocol/WebSocketOriginPolicy.h"
#include "runtime/Log.h"
#include "runtime/OsSystem.h"

#include <cerrno>
#include <cstring>

ProtocolConfigNode::ProtocolConfigNode(Log* log, const char* netnsPath)
    : Bx3Node("PROTOCOL"),
      bx3Port_(std::make_shared<PropertyPort>("Bx3Port")),
      httpPort_(std::make_shared<PropertyPort>("HttpPort")),
      netnsPath_(netnsPath),
      log_(log)
{
    bx3Port_->setReadOnly(true);
    httpPort_->setReadOnly(true);
    addProperty(bx3Port_);
    addProperty(httpPort_);
}

ProtocolConfigNode::~ProtocolConfigNode()
{
    // The thread serves the acceptors and the clients; it ends before they go.
    serverThread_.stop();
    // Withdrawn only while it still points at this node's own filter: one that something else has
    // installed since stays in place.
    if (TcpProtocolClientAcceptor::ipFilter == ipFilter_.get()) {
        TcpProtocolClientAcceptor::ipFilter = nullptr;
    }
    if (TcpProtocolClientAcceptor::originPolicy == originPolicy_.get()) {
        TcpProtocolClientAcceptor::originPolicy = nullptr;
    }
}

int ProtocolConfigNode::init()
{
    loadFromDb();
    setPorts();
    return initProtocol();
}

void ProtocolConfigNode::loadFromDb()
{
    // Fixed at every start: nothing of them is stored.
    // Both within the port range: nothing to refuse.
    (void)bx3Port_->setValue(kBx3Port);
    (void)httpPort_->setValue(kHttpPort);
}

void ProtocolConfigNode::setPorts()
{
    const unsigned short bx3 = static_cast<unsigned short>(bx3Port_->getValue());
    // Emptied first, so a repeated call leaves no entry for an earlier port. The map then leads
    // from 6107 to BX3 and from portDebug to Debug; the HTTP port gets no entry.
    TcpProtocolClientAcceptor::protocolPortMap.clear();
    TcpProtocolClientAcceptor::protocolPortMap[bx3] = ProtocolType::BX3;
    TcpProtocolClientAcceptor::protocolPortMap[TcpProtocolClientAcceptor::portDebug] =
        ProtocolType::Debug;
    TcpProtocolClientAcceptor::portBX3 = bx3;
}

int ProtocolConfigNode::initProtocol()
{
    Os::System::verify(!(bx3Acceptor_ && debugAcceptor_), "Protocols are already initialized!");
    log_->log(Log::Notice, "ProtocolInit", 0, "Initializing protocols");
    ipFilter_.reset(new ProtocolIpFilter(ProtocolIpFilter::loadDebugPeers()));
    // Published here, before startThread can run the server thread, so the rule is in place for
    // the first peer.
    TcpProtocolClientAcceptor::ipFilter = ipFilter_.get();
    originPolicy_.reset(new WebSocketOriginPolicy(WebSocketOriginPolicy::loadAllowedOrigins()));
    TcpProtocolClientAcceptor::originPolicy = originPolicy_.get();
    bx3Acceptor_.reset(new TcpProtocolClientAcceptor());
    // Its slots: a peer that holds them with half lines must not keep them.
    bx3Acceptor_->setUnfinishedTimeoutMs(ProtocolSettings::loadBx3LineTimeoutMs());
    bx3PeerConnections_ = ProtocolSettings::loadBx3PeerConnections(kMaxBx3Clients);
    // Its one slot: a client that says nothing must not hold it.
    debugAcceptor_.reset(new TcpProtocolClientAcceptor(ProtocolSettings::loadDebugIdleTimeoutMs()));
    log_->log(Log::Notice, "ProtocolInit", 0, "Initializing protocols done.");
    return 0;
}

bool ProtocolConfigNode::openPort(TcpProtocolClientAcceptor& acceptor, unsigned short port,
                                  const TcpClientLimits& limits)
{
    if (acceptor.open(port, netnsPath_) != 0) {
        // Copied at once, because the log call may itself change errno before strerror reads it.
        const int error = errno;
        log_->log(Log::Fatal, "SW", static_cast<unsigned int>(error), "Cannot open port %d, %s",
                  port, std::strerror(error));
        return false;
    }
    // A listener that the thread does not take counts as failed too, even though its port is open.
    return serverThread_.addHandler(&acceptor, limits) == 0;
}

int ProtocolConfigNode::startThread()
{
    Os::System::verify(bx3Acceptor_ && debugAcceptor_, "Protocols are not initialized!");
    const bool bx3 =
        openPort(*bx3Acceptor_, static_cast<unsigned short>(bx3Port_->getValue()),
                 TcpClientLimits{kMaxBx3Clients, kSharedBx3Clients, bx3PeerConnections_});
    // Opened in a statement of its own: joined to the first call by &&, it would be skipped
    // whenever the BX3 port fails.
    const bool debug = openPort(*debugAcceptor_, TcpProtocolClientAcceptor::portDebug,
                                TcpClientLimits{kMaxDebugClients, 0, 0});
    if (!bx3 && !debug) {
        return -1;
    }
    if (serverThread_.start() != 0) {
        return -1;
    }
    // With BX3 open and debug failed the thread is running and the result is still -1, so -1 does
    // not mean that nothing is served.
    return bx3 && debug ? 0 : -1;
}

int ProtocolConfigNode::stopThread()
{
    serverThread_.stop();
    return 0;
}
