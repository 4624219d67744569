/*
 * Opens a close-on-exec datagram socket on first use and connects it to a local path.
 */
#include "runtime/UnixDomainSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <cstring>

static_assert(UnixDomainSocket::kMaxPathLength + 1 == sizeof(sockaddr_un::sun_path),
              "sun_path holds the longest path and its terminator");

int UnixDomainSocket::connect(const char* path)
{
    if (!isValid()) {
        int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return -1;
        }
        setRawFileDescriptor(fd);
    }
    sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The copy stops at 107 bytes, so the last of the 108, zeroed above, still terminates a path
    // that was cut.
    strncpy(address.sun_path, path == nullptr ? "" : path, kMaxPathLength);
    return ::connect(getRawFileDescriptor(), reinterpret_cast<const sockaddr*>(&address),
                     sizeof(address));
}
