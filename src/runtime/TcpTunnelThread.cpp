/*
 * Serves all registered tunnels from a single thread, with one select set rebuilt on every pass.
 * active_ maps each port to the tunnel being served, while owned_ holds just those created here,
 * which are deleted here too. The mutex guards both maps but is free during the wait, so tunnels
 * can come and go meanwhile; generation_ tells the loop that they did.
 */
#include "runtime/TcpTunnelThread.h"

#include "runtime/LockGuard.h"
#include "runtime/Selector.h"
#include "runtime/TcpTunnel.h"

TcpTunnelThread* TcpTunnelThread::getInstance()
{
    static TcpTunnelThread instance;
    return &instance;
}

TcpTunnelThread::TcpTunnelThread() : Thread("TcpTunnel") {}

TcpTunnelThread::~TcpTunnelThread()
{
    // The loop uses the tunnels, so it has to end before they are deleted.
    stop();
    for (auto& entry : owned_) {
        delete entry.second;
    }
}

int TcpTunnelThread::addTunnel(unsigned short port, SocketAddress target,
                               const char* listenNetnsPath, const char* connectNetnsPath)
{
    TcpTunnel* tunnel = new TcpTunnel(target, listenNetnsPath, connectNetnsPath);
    // Opened before anything is replaced: on failure the port keeps its earlier tunnel.
    if (tunnel->open(port) != 0) {
        delete tunnel;
        return -1;
    }
    LockGuard guard(mutex_);
    forget(port);
    active_[port] = tunnel;
    owned_[port] = tunnel;
    return 0;
}

int TcpTunnelThread::addTunnel(unsigned short port, TcpTunnel* tunnel)
{
    if (tunnel->open(port) != 0) {
        return -1;
    }
    LockGuard guard(mutex_);
    forget(port);
    // Left out of owned_, so the caller keeps ownership and must keep the tunnel alive while it is
    // registered.
    active_[port] = tunnel;
    return 0;
}

void TcpTunnelThread::removeTunnel(unsigned short port)
{
    LockGuard guard(mutex_);
    auto active = active_.find(port);
    if (active != active_.end()) {
        active->second->close();
    }
    forget(port);
}

void TcpTunnelThread::forget(unsigned short port)
{
    // A tunnel replaced on its port would otherwise leak, or be deleted
    // later while a newer one is registered under the port.
    auto owned = owned_.find(port);
    if (owned != owned_.end()) {
        delete owned->second;
        owned_.erase(owned);
    }
    active_.erase(port);
    ++generation_;
}

void TcpTunnelThread::main()
{
    while (isRunning()) {
        // A fresh set every pass picks up tunnels added or removed since.
        Selector selector(kSelectTimeoutMs);
        unsigned int generation;
        {
            LockGuard guard(mutex_);
            generation = generation_;
            for (auto& entry : active_) {
                entry.second->initSelector(&selector);
            }
        }
        if (waitForEvents(selector) <= 0) {
            continue;
        }
        LockGuard guard(mutex_);
        // The set may name descriptors of tunnels that are gone. If it was built at generation 4
        // and removeTunnel() made that 5 during the wait, the results are dropped and the next
        // pass builds a new set.
        if (generation != generation_) {
            continue;
        }
        for (auto& entry : active_) {
            entry.second->handler(&selector);
        }
    }
}

int TcpTunnelThread::waitForEvents(Selector& selector)
{
    return selector.waitForEvents();
}
