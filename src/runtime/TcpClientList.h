#pragma once

#include <list>

class Selector;
class TcpClientHandler;

// The clients of one acceptor, in order of acceptance; owns them and keeps
// their streams registered with the server thread's selector.
class TcpClientList
{
public:
    TcpClientList(Selector* selector, unsigned int maxClients);
    ~TcpClientList();
    TcpClientList(const TcpClientList&) = delete;
    TcpClientList& operator=(const TcpClientList&) = delete;

    bool hasEmptyClientSlot() const { return clients_.size() < maxClients_; }
    // The caller checks for a free slot first.
    void addClient(TcpClientHandler* client);
    // Feeds every client whose stream holds data.
    void handleIncomingClientData();
    void handleClients();
    void removeClosedClients();
    void tellClientsServerStops();

    // Never more than maxClients_, so the count fits.
    unsigned int getClientCount() const { return static_cast<unsigned int>(clients_.size()); }

private:
    Selector* selector_;
    unsigned int maxClients_;
    std::list<TcpClientHandler*> clients_;
};
