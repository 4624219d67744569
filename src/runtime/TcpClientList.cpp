#include "runtime/TcpClientList.h"

#include "runtime/Selector.h"
#include "runtime/TcpClientHandler.h"
#include "runtime/TcpStream.h"

TcpClientList::TcpClientList(Selector* selector, unsigned int maxClients)
    : selector_(selector), maxClients_(maxClients)
{}

TcpClientList::~TcpClientList()
{
    for (TcpClientHandler* client : clients_) {
        selector_->removeDescriptor(client->getStream());
        delete client;
    }
}

void TcpClientList::addClient(TcpClientHandler* client)
{
    clients_.push_back(client);
    // Fits the set: the listener refuses a stream select() cannot watch.
    (void)selector_->addDescriptor(client->getStream());
}

void TcpClientList::handleIncomingClientData()
{
    // Only the connections the wait found readable are asked.
    for (TcpClientHandler* client : clients_) {
        TcpStream* stream = client->getStream();
        if (!selector_->isActive(stream)) {
            continue;
        }
        if (stream->getAvailableDataLength() > 0) {
            client->processIncomingData();
        } else {
            // Readable without data: the peer has closed its side and
            // nothing more will arrive. Watching it further would wake
            // every wait at once while its handler still refuses removal.
            selector_->removeDescriptor(stream);
            client->noteHangUp();
        }
    }
}

void TcpClientList::handleClients()
{
    for (TcpClientHandler* client : clients_) {
        client->handler();
    }
}

void TcpClientList::removeClosedClients()
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        TcpClientHandler* client = *it;
        if (client->isRemovable()) {
            selector_->removeDescriptor(client->getStream());
            delete client;
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

void TcpClientList::tellClientsServerStops()
{
    for (TcpClientHandler* client : clients_) {
        client->serverStopping();
    }
}
