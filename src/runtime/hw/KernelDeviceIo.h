#pragma once

#include "runtime/hw/DeviceIo.h"

namespace bxr {

// Device files through the real system calls.
//
// While the system root is a sandbox (tests and the simulation), a device node
// outside the sandbox is refused with EACCES, whatever path leads to it: on a PC
// /dev/i2c-* is the memory modules' SPD bus, and nothing a test does may reach it.
// The inert nodes null, zero, full, random and urandom stay allowed.
class KernelDeviceIo : public DeviceIo
{
public:
    static KernelDeviceIo& getInstance();

    [[nodiscard]] int open(const char* path, int flags) override;
    int close(int fd) override;
    [[nodiscard]] ssize_t read(int fd, void* buffer, size_t length) override;
    [[nodiscard]] ssize_t write(int fd, const void* data, size_t length) override;
    [[nodiscard]] int ioctlValue(int fd, unsigned long request, unsigned long value) override;
    [[nodiscard]] int ioctlPointer(int fd, unsigned long request, void* argument) override;

    // Whether open() would let this path through under the current system root.
    static bool isAllowed(const char* path);
};

}  // namespace bxr
