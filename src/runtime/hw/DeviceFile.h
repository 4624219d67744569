#pragma once

#include "runtime/FileDescriptorReadWrite.h"

// A device node driven by ioctl. Request numbers are handed to the kernel
// as its unsigned 32-bit command and by-value arguments as unsigned long,
// so 32-bit ARM and a 64-bit host pass the same bits.
//
// Every system call on the node goes through bxr::DeviceIo, the one door to
// hardware, so a test or the simulated platform decides what answers it.
class DeviceFile : public FileDescriptorReadWrite
{
public:
    DeviceFile() = default;
    // Closes through the same door that opened the node.
    ~DeviceFile() override;

    // Keeps an open descriptor (returns 0) rather than leaking it.
    [[nodiscard]] virtual int open(const char* path);
    [[nodiscard]] virtual int ioctlWrite(int request, unsigned int value);
    [[nodiscard]] virtual int ioctlRead(int request, unsigned int* value);
    [[nodiscard]] virtual int ioctlWriteData(int request, const void* data);
    [[nodiscard]] virtual int ioctlReadData(int request, void* data);

    int close() override;
    [[nodiscard]] int read(void* buffer, unsigned int length) override;
    [[nodiscard]] int write(const void* data, unsigned int length) override;
};
