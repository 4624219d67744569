/*
 * Opens a device node and passes ioctl requests to it through the inherited descriptor, returning
 * the kernel's result unchanged.
 */
#include "runtime/DeviceFile.h"

#include <fcntl.h>
#include <sys/ioctl.h>

namespace {
unsigned long kernelRequest(int request)
{
    // Through unsigned int first: a negative int (direction bits set) must
    // not sign-extend on a 64-bit host.
    return static_cast<unsigned long>(static_cast<unsigned int>(request));
}
}  // namespace

int DeviceFile::open(const char* path)
{
    // A second call with a different path still keeps the first device.
    if (isValid()) {
        return 0;
    }
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    setRawFileDescriptor(fd);
    return 0;
}

int DeviceFile::ioctlWrite(int request, unsigned int value)
{
    // The value itself is the argument here; the other three calls pass a pointer, whose target
    // must be as large as the request expects.
    return ::ioctl(getRawFileDescriptor(), kernelRequest(request), static_cast<unsigned long>(value));
}

int DeviceFile::ioctlRead(int request, unsigned int* value)
{
    return ::ioctl(getRawFileDescriptor(), kernelRequest(request), value);
}

int DeviceFile::ioctlWriteData(int request, const void* data)
{
    return ::ioctl(getRawFileDescriptor(), kernelRequest(request), data);
}

int DeviceFile::ioctlReadData(int request, void* data)
{
    return ::ioctl(getRawFileDescriptor(), kernelRequest(request), data);
}
