#include "runtime/TcpTunnel.h"

#include "runtime/Selector.h"
#include "runtime/TcpConnectorStream.h"
#include "runtime/TcpStream.h"

#include <sys/select.h>
#include <sys/socket.h>

TcpTunnel::TcpTunnel(SocketAddress target, const char* listenNetnsPath,
                     const char* connectNetnsPath)
    : target_(target), listenNetnsPath_(listenNetnsPath), connectNetnsPath_(connectNetnsPath)
{}

TcpTunnel::~TcpTunnel()
{
    for (Tunnel& tunnel : tunnels_) {
        delete tunnel.incoming;
        delete tunnel.outgoing;
    }
}

int TcpTunnel::open(unsigned short port)
{
    return listener_.open(port, listenNetnsPath_);
}

int TcpTunnel::close()
{
    disconnect();
    return listener_.close();
}

void TcpTunnel::disconnect()
{
    for (auto it = tunnels_.begin(); it != tunnels_.end();) {
        closeTunnel(it);
    }
}

void TcpTunnel::initSelector(Selector* selector)
{
    // Every descriptor here fits the set: the listener and the tunnel refuse
    // streams that do not.
    (void)selector->addDescriptor(&listener_);
    for (Tunnel& tunnel : tunnels_) {
        tunnel.watched = true;
        // A side that has ended stays readable for good; watching it would
        // turn the loop into a spin.
        if (!tunnel.incomingEnded) {
            (void)selector->addDescriptor(tunnel.incoming);
        }
        if (!tunnel.outgoingEnded) {
            (void)selector->addDescriptor(tunnel.outgoing);
        }
    }
}

void TcpTunnel::handler(Selector* selector)
{
    if (selector->isActive(&listener_)) {
        acceptConnection();
    }
    for (auto it = tunnels_.begin(); it != tunnels_.end();) {
        Tunnel& tunnel = *it;
        if (!tunnel.watched) {
            ++it;
            continue;
        }
        bool open = true;
        if (!tunnel.incomingEnded && selector->isActive(tunnel.incoming)) {
            open = forward(tunnel.incoming, tunnel.outgoing, tunnel.incomingEnded,
                           tunnel.outgoingEnded);
        }
        // The target ending its side ends the pair: what it sent before has
        // been passed on, and nothing it could answer is left to wait for.
        if (open && !tunnel.outgoingEnded && selector->isActive(tunnel.outgoing)) {
            open = forward(tunnel.outgoing, tunnel.incoming, tunnel.outgoingEnded,
                           tunnel.incomingEnded) &&
                   !tunnel.outgoingEnded;
        }
        if (open) {
            ++it;
        } else {
            closeTunnel(it);
        }
    }
}

bool TcpTunnel::forward(TcpStream* from, TcpStream* to, bool& fromEnded, bool toEnded)
{
    const int moved = copyBetweenSockets(from, to);
    if (moved < 0) {
        return false;
    }
    if (moved == 0) {
        // Bytes that came before the FIN have been passed on; the other side
        // may still answer, so only this direction ends.
        fromEnded = true;
        ::shutdown(to->getRawFileDescriptor(), SHUT_WR);
        return !toEnded;
    }
    return true;
}

bool TcpTunnel::canConnect()
{
    return true;
}

void TcpTunnel::disconnected() {}

void TcpTunnel::acceptConnection()
{
    TcpStream* incoming = listener_.acceptConnection();
    if (incoming == nullptr) {
        return;
    }
    TcpConnectorStream* outgoing = new TcpConnectorStream(&target_, connectNetnsPath_);
    // As the listener refuses an incoming stream select() cannot watch, the
    // tunnel refuses such an outgoing one.
    if (outgoing->init() != 0 || outgoing->getRawFileDescriptor() >= FD_SETSIZE ||
        outgoing->connect() != 0 || !canConnect()) {
        delete outgoing;
        delete incoming;
        return;
    }
    tunnels_.push_back(Tunnel{incoming, outgoing});
}

int TcpTunnel::copyBetweenSockets(TcpStream* from, TcpStream* to)
{
    char buffer[kCopyChunk];
    const int count = from->read(buffer, sizeof buffer);
    if (count <= 0) {
        return count;
    }
    return to->writeAll(buffer, static_cast<unsigned int>(count)) == count ? count : -1;
}

void TcpTunnel::closeTunnel(std::list<Tunnel>::iterator& pair)
{
    disconnected();
    delete pair->incoming;
    delete pair->outgoing;
    pair = tunnels_.erase(pair);
}
