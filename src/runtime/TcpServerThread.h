#pragma once

#include "runtime/Epoll.h"
#include "runtime/EventFile.h"
#include "runtime/ReadWriteLock.h"
#include "runtime/TcpClientList.h"
#include "runtime/Thread.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

class TcpClientAcceptor;

struct TcpServerHandler
{
    TcpClientAcceptor* acceptor;  // not owned
    TcpClientList* clients;       // owned
};

// One readiness loop over several listeners and all their clients. Each
// listener has a bounded client list; a connection it has no slot for is
// accepted, told to its acceptor and reset at once. The wait (epoll)
// returns the ready descriptors, so a pass costs one system call whatever
// the descriptor numbers, and a connection whose peer has closed its side
// stays watched for the reset that tells it is gone.
class TcpServerThread : public Thread
{
public:
    // The second argument is unused.
    TcpServerThread(const char* name, unsigned int, unsigned int selectTimeoutMs);
    ~TcpServerThread() override;

    // -1 when the acceptor is not listening. The acceptor stays the
    // caller's and must outlive its registration.
    [[nodiscard]] int addHandler(TcpClientAcceptor* acceptor, const TcpClientLimits& limits);
    // maxClients slots for any peer.
    [[nodiscard]] int addHandler(TcpClientAcceptor* acceptor, unsigned int maxClients)
    {
        return addHandler(acceptor, TcpClientLimits{maxClients, 0, 0});
    }
    int removeHandler(TcpClientAcceptor* acceptor);

    // Cuts the current wait short, so that a daemon told to end does not
    // sit out the time-out. 0 once joined, -1 when not running.
    int stop() override;

protected:
    void main() override;
    // A wait failed; the loop goes on.
    virtual void handleSelectorError() = 0;

private:
    void handleEvents();
    // The connection waiting at the acceptor: a client, or refused.
    static void acceptOne(TcpServerHandler& handler);
    void handlePeriodicOperations();
    // Before lock_ is taken for writing: the current pass is cut short and
    // the loop steps aside before its next one.
    void announceChange();

    // Held for reading over a whole pass, so that handlers are added and
    // removed only between passes.
    ReadWriteLock lock_;
    // Callers waiting for lock_ for writing; the loop yields only to them,
    // a yield on every pass costs each request a turn of the scheduler.
    std::atomic<unsigned int> changesWaiting_{0};
    const int waitTimeoutMs_;
    Epoll epoll_;
    std::list<TcpServerHandler> handlers_;
    EventFile wakeUp_;
    // What the last wait found ready; only the server thread uses it.
    TcpClientList::Ready ready_;
};
