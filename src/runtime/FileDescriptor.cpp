#include "runtime/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

FileDescriptor::~FileDescriptor()
{
    // Not the virtual close(): subclasses are already gone here and clean
    // up their own share in their destructors.
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int FileDescriptor::close()
{
    if (fd_ < 0) {
        return 0;
    }
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : -1;
}

int FileDescriptor::fdSet(fd_set* set) const
{
    if (!fitsInSet()) {
        return -1;
    }
    FD_SET(fd_, set);
    return 0;
}

int FileDescriptor::fdClear(fd_set* set) const
{
    if (!fitsInSet()) {
        return -1;
    }
    FD_CLR(fd_, set);
    return 0;
}

bool FileDescriptor::fdIsSet(fd_set* set) const
{
    return fitsInSet() && FD_ISSET(fd_, set);
}

int FileDescriptor::makeNonblocking() const
{
    const int flags = fcntl(fd_, F_GETFL);
    if (flags < 0) {
        return -1;
    }
    return fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0 ? -1 : 0;
}
