#include "runtime/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

FileDescriptor::~FileDescriptor()
{
    // Not the virtual close(): subclasses are already gone here and clean
    // up their own share in their destructors.
    const int fd = getRawFileDescriptor();
    if (fd >= 0) {
        ::close(fd);
    }
}

int FileDescriptor::close()
{
    // Taken by one closer only, however many try at once.
    const int fd = fd_.exchange(-1);
    if (fd < 0) {
        return 0;
    }
    return ::close(fd) == 0 ? 0 : -1;
}

int FileDescriptor::fdSet(fd_set* set) const
{
    const int fd = getRawFileDescriptor();
    if (!fitsInSet(fd)) {
        return -1;
    }
    FD_SET(fd, set);
    return 0;
}

int FileDescriptor::fdClear(fd_set* set) const
{
    const int fd = getRawFileDescriptor();
    if (!fitsInSet(fd)) {
        return -1;
    }
    FD_CLR(fd, set);
    return 0;
}

bool FileDescriptor::fdIsSet(fd_set* set) const
{
    const int fd = getRawFileDescriptor();
    return fitsInSet(fd) && FD_ISSET(fd, set);
}

int FileDescriptor::makeNonblocking() const
{
    const int fd = getRawFileDescriptor();
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        return -1;
    }
    return fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 ? -1 : 0;
}
