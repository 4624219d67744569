/*
 * Wraps a connected TCP socket: sets its options, and answers questions about its condition by
 * asking the kernel each time, so no connection state is cached here. isClosed() and isOver() both
 * judge the state that tcpState() fetches and differ only in how they take a peer that has closed
 * its side.
 */
#include "runtime/TcpStream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

// The keep-alive times are in seconds, TCP_USER_TIMEOUT is in milliseconds.
const SocketOption TcpStream::defaultSocketOptions[kDefaultSocketOptionCount] = {
    {SOL_SOCKET, SO_REUSEADDR, 1},         {SOL_SOCKET, SO_KEEPALIVE, 1},
    {IPPROTO_TCP, TCP_KEEPCNT, 5},         {IPPROTO_TCP, TCP_KEEPIDLE, 5},
    {IPPROTO_TCP, TCP_KEEPINTVL, 1},       {IPPROTO_TCP, TCP_NODELAY, 1},
    {IPPROTO_TCP, TCP_USER_TIMEOUT, 3000},
};

TcpStream::TcpStream(int fd, const SocketAddress* peer) : FileDescriptorReadWrite(fd)
{
    if (peer != nullptr) {
        peer_ = *peer;
    }
}

int TcpStream::init()
{
    return setDefaultSocketOptions();
}

int TcpStream::setDefaultSocketOptions()
{
    for (const SocketOption& option : defaultSocketOptions) {
        if (setSocketOption(&option) != 0) {
            return -1;
        }
    }
    return 0;
}

int TcpStream::setSocketOption(const SocketOption* option)
{
    const int value = option->value;
    return ::setsockopt(getRawFileDescriptor(), option->level, option->option, &value,
                        sizeof value);
}

int TcpStream::setNoLingerSocketOption()
{
    // Lingering switched on with a time of zero makes close() drop unsent data and send a reset.
    linger noLinger;
    noLinger.l_onoff = 1;
    noLinger.l_linger = 0;
    return ::setsockopt(getRawFileDescriptor(), SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
}

unsigned int TcpStream::getAvailableDataLength() const
{
    int available = 0;
    if (::ioctl(getRawFileDescriptor(), FIONREAD, &available) != 0 || available < 0) {
        return 0;
    }
    return static_cast<unsigned int>(available);
}

int TcpStream::tcpState() const
{
    tcp_info info;
    socklen_t length = sizeof info;
    if (::getsockopt(getRawFileDescriptor(), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return -1;
    }
    return info.tcpi_state;
}

bool TcpStream::isClosed() const
{
    const int state = tcpState();
    // TCP_CLOSE_WAIT means the peer's FIN has arrived; bytes sent before it may still be unread.
    return state < 0 || state == TCP_CLOSE || state == TCP_CLOSE_WAIT;
}

bool TcpStream::isOver() const
{
    const int state = tcpState();
    return state < 0 || state == TCP_CLOSE;
}

bool TcpStream::hasError() const
{
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so a second call may no longer report the same error.
    if (::getsockopt(getRawFileDescriptor(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return true;
    }
    return error != 0;
}
