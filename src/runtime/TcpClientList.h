#pragma once

#include <list>

class EventFile;
class Selector;
class TcpClientHandler;

// The clients of one acceptor, in order of acceptance; owns them and keeps
// their streams registered with the server thread's selector.
class TcpClientList
{
public:
    // wakeUp ends the server's wait; a handler that paused its input uses it.
    TcpClientList(Selector* selector, unsigned int maxClients, EventFile* wakeUp = nullptr);
    ~TcpClientList();
    TcpClientList(const TcpClientList&) = delete;
    TcpClientList& operator=(const TcpClientList&) = delete;

    bool hasEmptyClientSlot() const { return clients_.size() < maxClients_; }
    // The caller checks for a free slot first.
    void addClient(TcpClientHandler* client);
    // Feeds every client whose stream holds data; a client that wants no
    // more input is watched no more.
    void handleIncomingClientData();
    // Watches again the clients that want input again, then runs each
    // client's handler.
    void handleClients();
    void removeClosedClients();
    void tellClientsServerStops();

    // Never more than maxClients_, so the count fits.
    unsigned int getClientCount() const { return static_cast<unsigned int>(clients_.size()); }

private:
    Selector* selector_;
    unsigned int maxClients_;
    EventFile* wakeUp_;
    std::list<TcpClientHandler*> clients_;
};
