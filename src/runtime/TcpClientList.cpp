#include "runtime/TcpClientList.h"

#include "runtime/Epoll.h"
#include "runtime/TcpClientHandler.h"
#include "runtime/TcpStream.h"

TcpClientList::TcpClientList(Epoll* epoll, unsigned int maxClients, EventFile* wakeUp)
    : epoll_(epoll), maxClients_(maxClients), wakeUp_(wakeUp)
{}

TcpClientList::~TcpClientList()
{
    for (TcpClientHandler* client : clients_) {
        epoll_->remove(client->getStream());
        delete client;
    }
}

void TcpClientList::addClient(TcpClientHandler* client)
{
    clients_.push_back(client);
    client->setServerWakeUp(wakeUp_);
    // A stream that cannot be watched is never read: its handler sees
    // nothing and the connection goes with the peer's time-out.
    (void)epoll_->add(client->getStream(), EPOLLIN | EPOLLRDHUP);
}

void TcpClientList::handleIncomingClientData(const Ready& ready)
{
    // Only the connections the wait found ready are asked; the lists are
    // short (a handful of clients, a handful ready). The ends go first:
    // what a peer sent after another hung up runs once that is known.
    constexpr uint32_t kEnds = EPOLLRDHUP | EPOLLERR | EPOLLHUP;
    for (const bool ends : {true, false}) {
        for (TcpClientHandler* client : clients_) {
            for (const auto& entry : ready) {
                if (entry.first == client->getStream()) {
                    if (((entry.second & kEnds) != 0) == ends) {
                        handleReady(client, entry.second);
                    }
                    break;
                }
            }
        }
    }
}

void TcpClientList::handleReady(TcpClientHandler* client, uint32_t events)
{
    if (client->hasHungUp()) {
        // Watched for its end only: the reset of a peer that has gone.
        if ((events & (EPOLLERR | EPOLLHUP)) != 0) {
            noteGone(client);
        }
        return;
    }
    switch (client->processIncomingData()) {
        case TcpClientHandler::Input::Closed:
            noteHangUp(client);
            return;
        case TcpClientHandler::Input::Lost:
            client->noteHangUp();
            noteGone(client);
            return;
        case TcpClientHandler::Input::Taken:
            break;
    }
    if (!client->wantsInput()) {
        // Readable the whole time: watched, it would end every wait.
        epoll_->remove(client->getStream());
        client->setInputPaused(true);
    }
}

void TcpClientList::noteHangUp(TcpClientHandler* client)
{
    client->noteHangUp();
    // Readable for good now; watching it for input would end every wait at
    // once while its handler still refuses removal. Errors and hang-ups
    // are reported whatever the mask.
    if (!epoll_->modify(client->getStream(), 0)) {
        epoll_->remove(client->getStream());
    }
}

void TcpClientList::noteGone(TcpClientHandler* client)
{
    epoll_->remove(client->getStream());
    client->connectionLost();
}

void TcpClientList::handleClients()
{
    for (TcpClientHandler* client : clients_) {
        if (client->isInputPaused() && client->wantsInput()) {
            client->setInputPaused(false);
            (void)epoll_->add(client->getStream(), EPOLLIN | EPOLLRDHUP);
        }
        client->handler();
    }
}

void TcpClientList::removeClosedClients()
{
    for (auto it = clients_.begin(); it != clients_.end();) {
        TcpClientHandler* client = *it;
        if (client->isRemovable()) {
            epoll_->remove(client->getStream());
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
