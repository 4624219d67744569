/*
 * Puts a recursive lock around the base class's TCP connector. init has to succeed first, since
 * connect, read and write fail with EBADF without a valid socket; waitWritable and getPendingError
 * then tell how a connection attempt ended, and isHungUp asks the kernel about the link.
 */
#include "boards/BoardStream.h"

#include "runtime/LockGuard.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

BoardStream::BoardStream(const SocketAddress* target, const char* netnsPath)
    : TcpConnectorStream(target, netnsPath)
{}

BoardStream::~BoardStream()
{
    // Closed here while mutex_ still exists; the base destructor can no longer reach this
    // override.
    close();
}

int BoardStream::init()
{
    LockGuard guard(mutex_);
    if (TcpConnectorStream::init() != 0) {
        return -1;
    }
    if (makeNonblocking() != 0) {
        // Closing may overwrite errno, and the caller should see why makeNonblocking failed.
        const int savedErrno = errno;
        TcpConnectorStream::close();
        errno = savedErrno;
        return -1;
    }
    return 0;
}

int BoardStream::connect()
{
    LockGuard guard(mutex_);
    if (!isValid()) {
        errno = EBADF;
        return -1;
    }
    return TcpConnectorStream::connect();
}

int BoardStream::read(void* buffer, unsigned int length)
{
    LockGuard guard(mutex_);
    if (!isValid()) {
        errno = EBADF;
        return -1;
    }
    return TcpConnectorStream::read(buffer, length);
}

int BoardStream::write(const void* data, unsigned int length)
{
    LockGuard guard(mutex_);
    if (!isValid()) {
        errno = EBADF;
        return -1;
    }
    // A board that went away must not raise SIGPIPE in whoever wrote.
    return static_cast<int>(::send(getRawFileDescriptor(), data, length, MSG_NOSIGNAL));
}

int BoardStream::close()
{
    LockGuard guard(mutex_);
    return TcpConnectorStream::close();
}

int BoardStream::getPendingError(int* error)
{
    LockGuard guard(mutex_);
    socklen_t length = sizeof(*error);
    return ::getsockopt(getRawFileDescriptor(), SOL_SOCKET, SO_ERROR, error, &length);
}

bool BoardStream::isHungUp()
{
    LockGuard guard(mutex_);
    if (!isValid() || isClosed()) {
        return true;
    }
    // The timeout of 0 makes poll return at once, so the lock is not held for a wait. POLLRDHUP
    // has to be requested; POLLHUP and POLLERR are reported regardless.
    pollfd state = {getRawFileDescriptor(), POLLRDHUP, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

bool BoardStream::waitWritable(int timeoutMs)
{
    int fd = -1;
    {
        LockGuard guard(mutex_);
        fd = getRawFileDescriptor();
    }
    if (fd < 0) {
        return false;
    }
    // Not under the lock: a close meanwhile makes the wait end in POLLNVAL
    // or on another file's readiness, and the pending error read afterwards
    // (under the lock) tells the truth.
    pollfd ready = {fd, POLLOUT, 0};
    // A refused connection can make the socket writable too, so true does not yet mean connected.
    return ::poll(&ready, 1, timeoutMs) == 1 && (ready.revents & POLLOUT) != 0;
}
