#pragma once

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

class Epoll;
class EventFile;
class FileDescriptor;
class SocketAddress;
class TcpClientHandler;

// How many connections a client list takes. Loopback peers (programs on the
// device itself) and network peers each have perKind slots; `shared` more
// are for either, so that a local program still gets in while the network
// holds every slot of its own.
struct TcpClientLimits
{
    unsigned int perKind = 0;
    unsigned int shared = 0;
    // The most one network address may hold; 0 for perKind.
    unsigned int perPeer = 0;
};

// Whether a new connection gets a client.
enum class TcpAdmission {
    Admitted,
    Full,      // no slot for its kind of peer
    PeerFull,  // its address holds as many as one address may
};

// The clients of one acceptor, in order of acceptance; owns them and keeps
// their streams registered with the server thread's readiness set.
class TcpClientList
{
public:
    using Ready = std::vector<std::pair<FileDescriptor*, uint32_t>>;

    // wakeUp ends the server's wait; a handler that paused its input uses it.
    TcpClientList(Epoll* epoll, const TcpClientLimits& limits, EventFile* wakeUp = nullptr);
    ~TcpClientList();
    TcpClientList(const TcpClientList&) = delete;
    TcpClientList& operator=(const TcpClientList&) = delete;

    // Whether a connection from the peer gets a slot now.
    TcpAdmission admits(const SocketAddress& peer) const;
    // The caller asks admits first.
    void addClient(TcpClientHandler* client);
    // Feeds every client whose stream the wait found ready; a client that
    // wants no more input is watched no more, one whose peer has closed its
    // side is watched only for the end of the connection.
    void handleIncomingClientData(const Ready& ready);
    // Watches again the clients that want input again, then runs each
    // client's handler.
    void handleClients();
    void removeClosedClients();
    void tellClientsServerStops();

    // Never more than the limits allow, so the count fits.
    unsigned int getClientCount() const { return static_cast<unsigned int>(clients_.size()); }

private:
    // Watches the stream for input; one that cannot be watched is lost
    // (logged).
    void watch(TcpClientHandler* client);
    void handleReady(TcpClientHandler* client, uint32_t events);
    // Readable without data: nothing more will arrive.
    void noteHangUp(TcpClientHandler* client);
    // Reset, or broken otherwise: nothing more will be read or written.
    void noteGone(TcpClientHandler* client);

    Epoll* epoll_;
    TcpClientLimits limits_;
    EventFile* wakeUp_;
    std::list<TcpClientHandler*> clients_;
};
