/*
 * Runs one loop that waits on an epoll set, accepts connections, feeds the clients found ready and
 * then gives every client list its periodic turn. Each registered acceptor is paired with a client
 * list made here, and the lists share the thread's epoll set and wake-up. Other threads add or
 * remove acceptors under the write lock, while the loop holds the read lock for a whole pass. They
 * announce themselves first, which ends the wait and makes the loop yield until they have the
 * lock.
 */
#include "runtime/TcpServerThread.h"

#include "runtime/TcpClientAcceptor.h"
#include "runtime/TcpClientHandler.h"
#include "runtime/TcpStream.h"

#include <sched.h>

#include <algorithm>
#include <memory>

TcpServerThread::TcpServerThread(const char* name, unsigned int, unsigned int selectTimeoutMs)
    : Thread(name), waitTimeoutMs_(static_cast<int>(selectTimeoutMs))
{
    if (wakeUp_.open() == 0) {
        // Without the wake-up a change waits for the next time-out.
        (void)epoll_.add(&wakeUp_, EPOLLIN);
    }
}

int TcpServerThread::stop()
{
    if (!isRunning()) {
        return Thread::stop();
    }
    // The flag goes down before the wake-up is written: the other way round, the loop could empty
    // the counter, still see itself running and wait again.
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
    // The lists point to epoll_ and wakeUp_, which as members outlive this body. The acceptors
    // stay with their owners.
    for (TcpServerHandler& handler : handlers_) {
        delete handler.clients;
    }
}

int TcpServerThread::addHandler(TcpClientAcceptor* acceptor, const TcpClientLimits& limits)
{
    if (!acceptor->isValid()) {
        return -1;
    }
    TcpClientList* clients = new TcpClientList(&epoll_, limits, &wakeUp_);
    announceChange();
    ReadWriteLock::WriteLockGuard guard(lock_);
    // Counted down only with the lock held: the loop stops yielding then, but its next read lock
    // has to wait for this guard.
    --changesWaiting_;
    handlers_.push_back(TcpServerHandler{acceptor, clients});
    return epoll_.add(acceptor, EPOLLIN) ? 0 : -1;
}

int TcpServerThread::removeHandler(TcpClientAcceptor* acceptor)
{
    announceChange();
    ReadWriteLock::WriteLockGuard guard(lock_);
    --changesWaiting_;
    const int result = epoll_.remove(acceptor) ? 0 : -1;
    // The list goes even when epoll refused the removal; the result tells only of epoll.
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
            ready_.clear();
            Epoll::Events events = epoll_.wait(waitTimeoutMs_);
            for (auto entry = events.current(); entry.first != nullptr;
                 events.step(), entry = events.current()) {
                // The wake-up belongs to no client, so it stays out of ready_.
                if (entry.first == &wakeUp_) {
                    unsigned long long count = 0;
                    // Only empties the counter.
                    (void)wakeUp_.read(&count);
                } else {
                    ready_.push_back(entry);
                }
            }
            if (events.failed()) {
                handleSelectorError();
            } else if (!ready_.empty()) {
                handleEvents();
            }
            // Runs after a time-out or a failed wait too, so handlers get their turn without any
            // traffic.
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
        // At most one connection per acceptor is taken in a pass.
        const bool pending = std::any_of(ready_.begin(), ready_.end(), [&](const auto& entry) {
            return entry.first == handler.acceptor;
        });
        if (pending) {
            acceptOne(handler);
        }
        handler.clients->handleIncomingClientData(ready_);
    }
}

void TcpServerThread::acceptOne(TcpServerHandler& handler)
{
    std::unique_ptr<TcpStream> stream(handler.acceptor->acceptConnection());
    if (!stream) {
        return;
    }
    // Checked while the stream is still owned here, so that a refused one can be reset.
    const TcpAdmission admission = handler.clients->admits(*stream->getRemoteAddress());
    if (admission != TcpAdmission::Admitted) {
        handler.acceptor->connectionRefused(*stream, admission);
        TcpListener::reset(std::move(stream));
        return;
    }
    TcpClientHandler* client = handler.acceptor->getNewClient(stream.release());
    if (client != nullptr) {
        handler.clients->addClient(client);
    }
}

void TcpServerThread::handlePeriodicOperations()
{
    for (TcpServerHandler& handler : handlers_) {
        handler.clients->handleClients();
        handler.clients->removeClosedClients();
    }
}
