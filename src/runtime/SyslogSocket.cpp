#include "runtime/SyslogSocket.h"

#include <sys/socket.h>
#include <cstring>

SyslogSocket::SyslogSocket()
{
    memset(&m_address, 0, sizeof(m_address));
    m_address.sun_family = AF_UNIX;
}

int SyslogSocket::connect(const char* path)
{
    strncpy(m_address.sun_path, path == nullptr ? "" : path, kMaxPathLength);
    int result = UnixDomainSocket::connect(path);
    if (isValid()) {
        makeNonblocking();
    }
    return result;
}

int SyslogSocket::write(const void* data, unsigned int length)
{
    if (!isValid()) {
        return -1;
    }
    ssize_t sent = ::sendto(getRawFileDescriptor(), data, length, MSG_DONTWAIT | MSG_NOSIGNAL,
                            reinterpret_cast<const sockaddr*>(&m_address), sizeof(m_address));
    return static_cast<int>(sent);
}
