#include "runtime/TcpClientList.h"

#include "runtime/CpuLog.h"
#include "runtime/Epoll.h"
#include "runtime/Log.h"
#include "runtime/SocketAddress.h"
#include "runtime/TcpClientHandler.h"
#include "runtime/TcpStream.h"

#include <cerrno>
#include <cstring>

namespace {
constexpr const char* kClientListTag = "TcpClientList";
// 127.0.0.0/8.
constexpr unsigned int kLoopbackNetwork = 127;
constexpr unsigned int kNetworkShift = 24;

bool isLoopback(const SocketAddress& address)
{
    return address.getAddressInHostOrder() >> kNetworkShift == kLoopbackNetwork;
}
}  // namespace

TcpClientList::TcpClientList(Epoll* epoll, const TcpClientLimits& limits, EventFile* wakeUp)
    : epoll_(epoll), limits_(limits), wakeUp_(wakeUp)
{}

TcpAdmission TcpClientList::admits(const SocketAddress& peer) const
{
    const bool loopback = isLoopback(peer);
    unsigned int sameKind = 0;
    unsigned int sameAddress = 0;
    for (const TcpClientHandler* client : clients_) {
        const SocketAddress* address = client->getStream()->getRemoteAddress();
        if (isLoopback(*address) == loopback) {
            ++sameKind;
        }
        if (address->getAddressInNetworkOrder() == peer.getAddressInNetworkOrder()) {
            ++sameAddress;
        }
    }
    if (sameKind >= limits_.perKind || clients_.size() >= limits_.perKind + limits_.shared) {
        return TcpAdmission::Full;
    }
    if (!loopback && limits_.perPeer != 0 && sameAddress >= limits_.perPeer) {
        return TcpAdmission::PeerFull;
    }
    return TcpAdmission::Admitted;
}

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
    watch(client);
}

void TcpClientList::watch(TcpClientHandler* client)
{
    if (epoll_->add(client->getStream(), EPOLLIN | EPOLLRDHUP)) {
        return;
    }
    // Unwatched, the stream would never be read: the connection is given up
    // as lost rather than left hanging.
    const int error = errno;
    CpuLog::getLog()->log(Log::Error, kClientListTag, static_cast<unsigned int>(error),
                          "Cannot watch a client connection: %s", std::strerror(error));
    noteGone(client);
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
    // Its end is known: nothing is watched for any more.
    client->noteHangUp();
    epoll_->remove(client->getStream());
    client->connectionLost();
}

void TcpClientList::handleClients()
{
    for (TcpClientHandler* client : clients_) {
        if (client->isInputPaused() && client->wantsInput()) {
            client->setInputPaused(false);
            watch(client);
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
