#include "runtime/SyslogSocket.h"

#include <sys/socket.h>
#include <cstring>

SyslogSocket::SyslogSocket()
{
    memset(&address_, 0, sizeof(address_));
    address_.sun_family = AF_UNIX;
}

int SyslogSocket::connect(const char* path)
{
    strncpy(address_.sun_path, path == nullptr ? "" : path, kMaxPathLength);
    int result = UnixDomainSocket::connect(path);
    if (isValid()) {
        // Each datagram is sent with MSG_DONTWAIT anyway.
        (void)makeNonblocking();
        // A datagram not yet read counts against the sender's buffer: the
        // default holds some 280 lines, and a burst while the reader is
        // busy (a board seated, a start-up) would lose the rest. The
        // system's wmem_max caps it; refused, the default stays.
        const int bytes = kSendBufferBytes;
        (void)::setsockopt(getRawFileDescriptor(), SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    }
    return result;
}

int SyslogSocket::write(const void* data, unsigned int length)
{
    if (!isValid()) {
        return -1;
    }
    ssize_t sent = ::sendto(getRawFileDescriptor(), data, length, MSG_DONTWAIT | MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&address_), sizeof(address_));
    return static_cast<int>(sent);
}
