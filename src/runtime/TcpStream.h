#pragma once

#include "runtime/FileDescriptorReadWrite.h"
#include "runtime/SocketAddress.h"

struct SocketOption
{
    int level;
    int option;
    int value;
};

// One connected TCP socket with the daemon's fixed socket options.
class TcpStream : public FileDescriptorReadWrite
{
public:
    static constexpr unsigned int kDefaultSocketOptionCount = 7;
    // A silent peer is declared dead after about 10 s of keep-alive probes;
    // unacknowledged data is given up after 3 s.
    static const SocketOption defaultSocketOptions[kDefaultSocketOptionCount];

    // Adopts a connected descriptor.
    TcpStream(int fd, const SocketAddress* peer);

    [[nodiscard]] virtual int init();

    // Stops at the first option that fails: 0, or -1.
    [[nodiscard]] int setDefaultSocketOptions();
    [[nodiscard]] int setSocketOption(const SocketOption* option);
    // Closing then resets the connection instead of ending it.
    [[nodiscard]] int setNoLingerSocketOption();

    const SocketAddress* getRemoteAddress() const { return &peer_; }
    // Bytes waiting to be read; 0 when the query fails.
    unsigned int getAvailableDataLength() const;
    // True when the query fails, the connection is closed or the peer has
    // closed its side.
    bool isClosed() const;
    // True when the query fails or the connection is over both ways (a
    // peer that had closed its side and then reset it).
    bool isOver() const;
    bool hasError() const;

protected:
    SocketAddress peer_;

private:
    // The connection's TCP_INFO state, -1 when it cannot be read.
    int tcpState() const;
};
