#pragma once

#include <sys/select.h>

#include <atomic>

// Owns one POSIX descriptor (-1 = none) and closes it when destroyed.
// Results follow POSIX: -1 with errno as the system call left it. The number
// is atomic: a stream that one thread closes is often still looked at by
// another (whose I/O the stream's own lock then keeps off a reused number).
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    virtual ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // A close is final: Linux releases the number even when close(2) fails
    // (EINTR, EIO), and another thread may already own it again, so the
    // descriptor is forgotten either way and never closed twice.
    virtual int close();

    // Descriptors at or beyond FD_SETSIZE cannot live in an fd_set; they
    // are refused like invalid ones rather than written past its end.
    int fdSet(fd_set* set) const;
    int fdClear(fd_set* set) const;
    bool fdIsSet(fd_set* set) const;

    void setToInvalid() { fd_.store(-1, std::memory_order_relaxed); }
    bool isValid() const { return getRawFileDescriptor() >= 0; }
    int getRawFileDescriptor() const { return fd_.load(std::memory_order_relaxed); }
    [[nodiscard]] int makeNonblocking() const;

protected:
    void setRawFileDescriptor(int fd) { fd_.store(fd, std::memory_order_relaxed); }

private:
    static bool fitsInSet(int fd) { return fd >= 0 && fd < FD_SETSIZE; }

    std::atomic<int> fd_{-1};
};
