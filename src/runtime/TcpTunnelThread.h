#pragma once

#include "runtime/Mutex.h"
#include "runtime/SocketAddress.h"
#include "runtime/Thread.h"

#include <map>

class Selector;
class TcpTunnel;

// Serves any number of tunnels, keyed by their local port, with one select
// loop. Tunnels may be added and removed from any thread; changes take
// effect on the next pass.
class TcpTunnelThread : public Thread
{
public:
    static constexpr unsigned int kSelectTimeoutMs = 1000;

    static TcpTunnelThread* getInstance();

    // Creates and opens a tunnel that the thread owns; -1 when it cannot
    // open. An earlier tunnel on the port is replaced.
    [[nodiscard]] int addTunnel(unsigned short port, SocketAddress target,
                                const char* listenNetnsPath, const char* connectNetnsPath);
    // Opens the caller's tunnel; the caller keeps ownership.
    [[nodiscard]] int addTunnel(unsigned short port, TcpTunnel* tunnel);
    void removeTunnel(unsigned short port);

    // Stops the loop before the tunnels it serves go away.
    ~TcpTunnelThread() override;

protected:
    // The daemon has the one instance; tests make their own.
    TcpTunnelThread();

    void main() override;
    // The wait of one pass, without the mutex held.
    virtual int waitForEvents(Selector& selector);

private:
    // Forgets the port and deletes a tunnel the thread created there.
    void forget(unsigned short port);

    // Guards both maps and the generation; not held during the wait.
    Mutex mutex_;
    std::map<unsigned short, TcpTunnel*> active_;
    std::map<unsigned short, TcpTunnel*> owned_;
    // Counts additions and removals. A wait during which it moved is not
    // acted on: a listener opened meanwhile may have taken the number of
    // one closed meanwhile and look ready, and its blocking accept would
    // stall every tunnel.
    unsigned int generation_ = 0;
};
