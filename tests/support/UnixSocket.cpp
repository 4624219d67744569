/*
 * Opens a Unix socket of the given type and connects it to a path, leaving the descriptor for the
 * caller to close.
 */
#include "support/UnixSocket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

int connectUnixSocket(const std::string& path, int type)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // An equal length is refused too: the terminating null needs a byte.
    if (path.size() >= sizeof(address.sun_path)) {
        return -1;
    }
    strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
