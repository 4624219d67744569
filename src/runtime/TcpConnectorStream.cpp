/*
 * Makes outgoing TCP connections in two steps: init() enters the network namespace, if one is
 * given, and creates a socket with the default options, then connect() dials the target that the
 * constructor stored as the peer. The namespace comes first because a socket belongs to the one
 * its thread is in at creation.
 */
#include "runtime/TcpConnectorStream.h"

#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/NetworkNamespace.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

TcpConnectorStream::TcpConnectorStream(const SocketAddress* target, const char* netnsPath)
    : TcpStream(-1, target), netnsPath_(netnsPath)
{}

int TcpConnectorStream::init()
{
    if (netnsPath_ != nullptr && NetworkNamespace::enter(netnsPath_) != 0) {
        const int savedErrno = errno;
        CpuLog::getLog()->log(Log::Error, "TCP", static_cast<unsigned int>(savedErrno),
                              "Cannot enter network namespace %s: %s", netnsPath_,
                              std::strerror(savedErrno));
        errno = savedErrno;
        return -1;
    }
    // A repeated init() starts over with a new socket.
    if (isValid()) {
        close();
    }
    // Close-on-exec: programs the daemon starts must not inherit a board
    // connection.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    setRawFileDescriptor(fd);
    if (setDefaultSocketOptions() != 0) {
        // close() may change errno, and the caller should see why the option failed.
        const int savedErrno = errno;
        close();
        errno = savedErrno;
        return -1;
    }
    return 0;
}

int TcpConnectorStream::connect()
{
    const sockaddr_in target = peer_.getRawAddress();
    return ::connect(getRawFileDescriptor(), reinterpret_cast<const sockaddr*>(&target),
                     sizeof target);
}
