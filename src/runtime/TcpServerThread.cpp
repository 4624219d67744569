#include "runtime/TcpServerThread.h"

#include "runtime/Selector.h"
#include "runtime/TcpClientAcceptor.h"
#include "runtime/TcpClientHandler.h"
#include "runtime/TcpClientList.h"

#include <sched.h>

TcpServerThread::TcpServerThread(const char* name, unsigned int, unsigned int selectTimeoutMs)
    : Thread(name), selector_(new Selector(selectTimeoutMs))
{}

TcpServerThread::~TcpServerThread()
{
    for (TcpServerHandler& handler : handlers_) {
        delete handler.clients;
    }
    delete selector_;
}

int TcpServerThread::addHandler(TcpClientAcceptor* acceptor, unsigned int maxClients)
{
    TcpClientList* clients = new TcpClientList(selector_, maxClients);
    ReadWriteLock::WriteLockGuard guard(lock_);
    handlers_.push_back(TcpServerHandler{acceptor, clients});
    return selector_->addDescriptor(acceptor);
}

int TcpServerThread::removeHandler(TcpClientAcceptor* acceptor)
{
    ReadWriteLock::WriteLockGuard guard(lock_);
    const int result = selector_->removeDescriptor(acceptor);
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
        if (it->acceptor == acceptor) {
            delete it->clients;
            handlers_.erase(it);
            break;
        }
    }
    return result;
}

void TcpServerThread::main()
{
    while (isRunning()) {
        {
            ReadWriteLock::ReadLockGuard guard(lock_);
            const int ready = selector_->waitForEvents();
            if (ready > 0) {
                handleEvents();
            } else if (ready < 0) {
                handleSelectorError();
            }
            handlePeriodicOperations();
        }
        sched_yield();
    }
}

void TcpServerThread::handleEvents()
{
    for (TcpServerHandler& handler : handlers_) {
        if (selector_->isActive(handler.acceptor)) {
            if (handler.clients->hasEmptyClientSlot()) {
                TcpClientHandler* client = handler.acceptor->getNewClient();
                if (client != nullptr) {
                    handler.clients->addClient(client);
                }
            } else {
                handler.acceptor->rejectConnection();
            }
        }
        handler.clients->handleIncomingClientData();
    }
}

void TcpServerThread::handlePeriodicOperations()
{
    for (TcpServerHandler& handler : handlers_) {
        handler.clients->handleClients();
        handler.clients->removeClosedClients();
    }
}
