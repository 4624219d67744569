#pragma once

#include <sys/select.h>

// Owns one POSIX descriptor (-1 = none) and closes it when destroyed.
// Results follow POSIX: -1 with errno as the system call left it.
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

    void setToInvalid() { fd_ = -1; }
    bool isValid() const { return fd_ >= 0; }
    int getRawFileDescriptor() const { return fd_; }
    [[nodiscard]] int makeNonblocking() const;

protected:
    void setRawFileDescriptor(int fd) { fd_ = fd; }

private:
    bool fitsInSet() const { return fd_ >= 0 && fd_ < FD_SETSIZE; }

    int fd_ = -1;
};
