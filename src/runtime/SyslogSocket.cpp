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
