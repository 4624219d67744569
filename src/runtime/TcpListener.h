#pragma once

#include "runtime/FileDescriptor.h"

#include <memory>

class TcpStream;

// A listening TCP socket on all addresses of one port, optionally inside
// another network namespace.
class TcpListener : public FileDescriptor
{
public:
    static constexpr int kBacklog = 16;

    TcpListener() = default;

    // With a namespace path the calling thread first enters that network
    // namespace and stays in it. -1 (nothing opened, errno set) when the
    // namespace cannot be entered or the socket cannot listen.
    [[nodiscard]] int open(unsigned short port, const char* netnsPath);

    // The accepted connection with the default options applied, owned by
    // the caller; null when accepting or the options failed.
    TcpStream* acceptConnection();
    // Closes an accepted connection with a reset: a refused peer is told
    // at once, and the kernel keeps nothing for it.
    static void reset(std::unique_ptr<TcpStream> stream);

    // The bound port (the one the kernel chose when 0 was asked for).
    unsigned short getPort() const { return port_; }

private:
    unsigned short port_ = 0;
};
