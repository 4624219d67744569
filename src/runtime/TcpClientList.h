#pragma once

#include <cstdint>
#include <list>
#include <utility>
#include <vector>

class Epoll;
class EventFile;
class FileDescriptor;
class TcpClientHandler;

// The clients of one acceptor, in order of acceptance; owns them and keeps
// their streams registered with the server thread's readiness set.
class TcpClientList
{
public:
    using Ready = std::vector<std::pair<FileDescriptor*, uint32_t>>;

    // wakeUp ends the server's wait; a handler that paused its input uses it.
    TcpClientList(Epoll* epoll, unsigned int maxClients, EventFile* wakeUp = nullptr);
    ~TcpClientList();
    TcpClientList(const TcpClientList&) = delete;
    TcpClientList& operator=(const TcpClientList&) = delete;

    bool hasEmptyClientSlot() const { return clients_.size() < maxClients_; }
    // The caller checks for a free slot first.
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

    // Never more than maxClients_, so the count fits.
    unsigned int getClientCount() const { return static_cast<unsigned int>(clients_.size()); }

private:
    void handleReady(TcpClientHandler* client, uint32_t events);
    // Readable without data: nothing more will arrive.
    void noteHangUp(TcpClientHandler* client);
    // Reset, or broken otherwise: nothing more will be read or written.
    void noteGone(TcpClientHandler* client);

    Epoll* epoll_;
    unsigned int maxClients_;
    EventFile* wakeUp_;
    std::list<TcpClientHandler*> clients_;
};
