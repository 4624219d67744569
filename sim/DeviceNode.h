#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace sim {

// A model of one device node behind the simulated device-file door. Results
// are the kernel's: -1 with errno on failure.
class DeviceNode
{
public:
    virtual ~DeviceNode() = default;

    virtual int ioctlValue(unsigned long request, unsigned long value)
    {
        (void)request;
        (void)value;
        errno = ENOTTY;
        return -1;
    }
    virtual int ioctlPointer(unsigned long request, void* argument)
    {
        (void)request;
        (void)argument;
        errno = ENOTTY;
        return -1;
    }
    virtual ssize_t read(void* buffer, size_t length)
    {
        (void)buffer;
        (void)length;
        errno = EAGAIN;
        return -1;
    }
    virtual ssize_t write(const void* data, size_t length)
    {
        (void)data;
        return static_cast<ssize_t>(length);
    }
    // Bus nodes log their transfers themselves; others get one line per ioctl.
    virtual bool logsIoctls() const { return true; }
    // A node backed by a real descriptor (a stream the program must be able
    // to wait on) hands out a new one here, which the door then leaves to the
    // kernel for good; -1 (the default) makes the door serve the node itself.
    virtual int openDescriptor() { return -1; }
};

}  // namespace sim
