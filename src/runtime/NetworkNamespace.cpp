#include "runtime/NetworkNamespace.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

int NetworkNamespace::enter(const char* path)
{
    return tryEnter(path) == Entry::entered ? 0 : -1;
}

NetworkNamespace::Entry NetworkNamespace::tryEnter(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Entry::notOpened;
    }
    // CLONE_NEWNET makes the kernel refuse a file of any other namespace
    // type, which would otherwise move this thread's mounts or users.
    const int result = ::setns(fd, CLONE_NEWNET);
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    return result == 0 ? Entry::entered : Entry::refused;
}

int NetworkNamespace::runInside(const char* path, const std::function<void()>& work)
{
    int result = 0;
    int savedErrno = 0;
    std::thread inside([&] {
        if (enter(path) != 0) {
            result = -1;
            savedErrno = errno;
            return;
        }
        work();
    });
    inside.join();
    errno = savedErrno;
    return result;
}
