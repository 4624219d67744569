#pragma once

#include "runtime/TcpStream.h"

// An outgoing TCP connection, optionally made from another network
// namespace (the board link reaches the boards in the control namespace).
class TcpConnectorStream : public TcpStream
{
public:
    // The namespace path is kept by pointer: the caller keeps it alive.
    TcpConnectorStream(const SocketAddress* target, const char* netnsPath);

    // Enters the namespace (when one is given), then creates the socket
    // with the default options. -1 when the namespace cannot be entered:
    // a socket in the wrong namespace would reach the wrong network.
    [[nodiscard]] int init() override;
    [[nodiscard]] int connect();

private:
    const char* netnsPath_;
};
