#pragma once

#include "runtime/FileDescriptorReadWrite.h"

// A device node driven by ioctl. Request numbers are handed to the kernel
// as its unsigned 32-bit command and by-value arguments as unsigned long,
// so 32-bit ARM and a 64-bit host pass the same bits.
class DeviceFile : public FileDescriptorReadWrite
{
public:
    DeviceFile() = default;

    // Keeps an open descriptor (returns 0) rather than leaking it.
    virtual int open(const char* path);
    virtual int ioctlWrite(int request, unsigned int value);
    virtual int ioctlRead(int request, unsigned int* value);
    virtual int ioctlWriteData(int request, const void* data);
    virtual int ioctlReadData(int request, void* data);
};
