#pragma once

#include "runtime/Mutex.h"
#include "runtime/SocketAddress.h"
#include "runtime/Thread.h"

#include <map>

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
    int addTunnel(unsigned short port, SocketAddress target, const char* listenNetnsPath,
                  const char* connectNetnsPath);
    // Opens the caller's tunnel; the caller keeps ownership.
    int addTunnel(unsigned short port, TcpTunnel* tunnel);
    void removeTunnel(unsigned short port);

    ~TcpTunnelThread() override;

protected:
    void main() override;

private:
    TcpTunnelThread();
    // Forgets the port and deletes a tunnel the thread created there.
    void forget(unsigned short port);

    // Guards both maps; not held during the wait.
    Mutex mutex_;
    std::map<unsigned short, TcpTunnel*> active_;
    std::map<unsigned short, TcpTunnel*> owned_;
};
