#include "runtime/TcpServerThread.h"

#include "runtime/Selector.h"
#include "runtime/TcpClientAcceptor.h"
#include "runtime/TcpClientHandler.h"
#include "runtime/TcpClientList.h"

#include <sched.h>

TcpServerThread::TcpServerThread(const char* name, unsigned int, unsigned int selectTimeoutMs)
    : Thread(name), selector_(new Selector(selectTimeoutMs))
{
    if (wakeUp_.open() == 0) {
        // Without the wake-up a change waits for the next time-out.
        (void)selector_->addDescriptor(&wakeUp_);
    }
}

int TcpServerThread::stop()
{
    if (!isRunning()) {
        return Thread::stop();
    }
    setRunning(false);
    unsigned long long one = 1;
    // Without the wake-up the thread ends at its next time-out.
    (void)wakeUp_.write(&one);
    // The flag is down already: this only joins.
    Thread::stop();
    return 0;
}

TcpServerThread::~TcpServerThread()
{
    for (TcpServerHandler& handler : handlers_) {
        delete handler.clients;
    }
    delete selector_;
}

int TcpServerThread::addHandler(TcpClientAcceptor* acceptor, unsigned int maxClients)
{
    TcpClientList* clients = new TcpClientList(selector_, maxClients, &wakeUp_);
    announceChange();
    ReadWriteLock::WriteLockGuard guard(lock_);
    --changesWaiting_;
    handlers_.push_back(TcpServerHandler{acceptor, clients});
    return selector_->addDescriptor(acceptor);
}

int TcpServerThread::removeHandler(TcpClientAcceptor* acceptor)
{
    announceChange();
    ReadWriteLock::WriteLockGuard guard(lock_);
    --changesWaiting_;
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

void TcpServerThread::announceChange()
{
    ++changesWaiting_;
    unsigned long long one = 1;
    // A lost wake-up only makes the change wait for the next time-out.
    (void)wakeUp_.write(&one);
}

void TcpServerThread::main()
{
    while (isRunning()) {
        {
            ReadWriteLock::ReadLockGuard guard(lock_);
            const int ready = selector_->waitForEvents();
            if (ready > 0 && selector_->isActive(&wakeUp_)) {
                unsigned long long count = 0;
                // Only empties the counter.
                (void)wakeUp_.read(&count);
            }
            if (ready > 0) {
                handleEvents();
            } else if (ready < 0) {
                handleSelectorError();
            }
            handlePeriodicOperations();
        }
        // The lock prefers readers: the next pass waits until the change
        // has it.
        while (changesWaiting_.load() != 0) {
            sched_yield();
        }
    }
    ReadWriteLock::ReadLockGuard guard(lock_);
    for (TcpServerHandler& handler : handlers_) {
        handler.clients->tellClientsServerStops();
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
