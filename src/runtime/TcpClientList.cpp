#include "runtime/TcpClientList.h"

#include "runtime/Selector.h"
#include "runtime/TcpClientHandler.h"
#include "runtime/TcpStream.h"

TcpClientList::TcpClientList(Selector* selector, unsigned int maxClients, EventFile* wakeUp)
    : selector_(selector), maxClients_(maxClients), wakeUp_(wakeUp)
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
    client->setServerWakeUp(wakeUp_);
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
            if (!client->wantsInput()) {
                // Readable the whole time: watched, it would end every wait.
                selector_->removeDescriptor(stream);
                client->setInputPaused(true);
            }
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
        if (client->isInputPaused() && client->wantsInput()) {
            client->setInputPaused(false);
            // It was watched before, so the set takes it again.
            (void)selector_->addDescriptor(client->getStream());
        }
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
