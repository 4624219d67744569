#pragma once

#include "runtime/SocketAddress.h"
#include "runtime/TcpListener.h"

#include <list>

class Selector;
class TcpStream;

// Port forwarding: every connection accepted on the local port gets its own
// connection to a fixed target, and bytes are copied both ways. A client
// that closes is passed on as a half-close, so the target may still answer;
// the pair ends when the target closes or either side fails.
class TcpTunnel
{
public:
    // One forwarded connection; owns both streams.
    struct Tunnel
    {
        TcpStream* incoming;
        TcpStream* outgoing;
        bool incomingEnded = false;  // the incoming side sent its FIN
        bool outgoingEnded = false;  // the target sent its FIN
        // Its streams were in the set the last wait watched. A pair made
        // after that wait is served from the next pass: its descriptor
        // numbers may be ones the wait saw ready for a pair closed since.
        bool watched = false;
    };

    static constexpr unsigned int kCopyChunk = 1024;

    // Both namespace paths are kept by pointer and must outlive the tunnel.
    TcpTunnel(SocketAddress target, const char* listenNetnsPath, const char* connectNetnsPath);
    virtual ~TcpTunnel();
    TcpTunnel(const TcpTunnel&) = delete;
    TcpTunnel& operator=(const TcpTunnel&) = delete;

    [[nodiscard]] virtual int open(unsigned short port);
    // Ends every pair, then closes the listener.
    virtual int close();
    void disconnect();

    void initSelector(Selector* selector);
    // After a wait: accepts a pending connection and moves data.
    virtual void handler(Selector* selector);

    unsigned int getTunnelCount() const { return static_cast<unsigned int>(tunnels_.size()); }

protected:
    // Asked before a new pair is added.
    virtual bool canConnect();
    // Called just before a pair is closed.
    virtual void disconnected();

    void acceptConnection();
    // One read of at most kCopyChunk bytes, all of it written on: the bytes
    // moved, 0 at end of stream, -1 on failure.
    int copyBetweenSockets(TcpStream* from, TcpStream* to);
    void closeTunnel(std::list<Tunnel>::iterator& pair);

private:
    // false when the pair is finished.
    bool forward(TcpStream* from, TcpStream* to, bool& fromEnded, bool toEnded);

    SocketAddress target_;
    TcpListener listener_;
    std::list<Tunnel> tunnels_;
    const char* listenNetnsPath_;
    const char* connectNetnsPath_;
};
