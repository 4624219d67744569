/*
 * Forwards a device node's open, close, transfers and ioctls to whichever DeviceIo is in effect at
 * each call. The descriptor is kept by the base class: open() stores it there, the transfers and
 * ioctls fetch it, and close() clears it.
 */
#include "runtime/hw/DeviceFile.h"

#include "runtime/hw/DeviceIo.h"

#include <fcntl.h>

namespace {
// Keeps the 32 bits as they are: the int whose bits are 0x80000000 becomes 0x80000000, not
// 0xFFFFFFFF80000000.
unsigned long kernelRequest(int request)
{
    // Through unsigned int first: a negative int (direction bits set) must
    // not sign-extend on a 64-bit host.
    return static_cast<unsigned long>(static_cast<unsigned int>(request));
}
}  // namespace

DeviceFile::~DeviceFile()
{
    // Has to happen here, before the base destructor runs, so that the node is closed through
    // DeviceIo.
    DeviceFile::close();
}

int DeviceFile::open(const char* path)
{
    if (isValid()) {
        return 0;
    }
    const int fd = bxr::DeviceIo::current().open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    setRawFileDescriptor(fd);
    return 0;
}

int DeviceFile::close()
{
    if (!isValid()) {
        return 0;
    }
    // A close is final (see FileDescriptor::close).
    const int fd = getRawFileDescriptor();
    // Cleared before the call and whatever its result, so a second close() returns 0 and cannot
    // hit a descriptor number that the kernel has since given to another file.
    setToInvalid();
    return bxr::DeviceIo::current().close(fd) == 0 ? 0 : -1;
}

int DeviceFile::ioctlWrite(int request, unsigned int value)
{
    return bxr::DeviceIo::current().ioctlValue(getRawFileDescriptor(), kernelRequest(request),
                                               static_cast<unsigned long>(value));
}

int DeviceFile::ioctlRead(int request, unsigned int* value)
{
    return bxr::DeviceIo::current().ioctlPointer(getRawFileDescriptor(), kernelRequest(request),
                                                 value);
}

int DeviceFile::ioctlWriteData(int request, const void* data)
{
    // The kernel only reads through a write request's pointer.
    return bxr::DeviceIo::current().ioctlPointer(getRawFileDescriptor(), kernelRequest(request),
                                                 const_cast<void*>(data));
}

int DeviceFile::ioctlReadData(int request, void* data)
{
    return bxr::DeviceIo::current().ioctlPointer(getRawFileDescriptor(), kernelRequest(request),
                                                 data);
}

int DeviceFile::read(void* buffer, unsigned int length)
{
    // Without an open node the call fails here and DeviceIo is not asked.
    if (!isValid()) {
        return -1;
    }
    return static_cast<int>(bxr::DeviceIo::current().read(getRawFileDescriptor(), buffer, length));
}

int DeviceFile::write(const void* data, unsigned int length)
{
    if (!isValid()) {
        return -1;
    }
    return static_cast<int>(bxr::DeviceIo::current().write(getRawFileDescriptor(), data, length));
}
