#pragma once

#include <sys/types.h>

#include <cstddef>

namespace bxr {

// The system calls through which device files (i2c-dev, spidev, the SMI node and
// every other node a driver opens) reach the kernel. This is the one place where
// the drivers meet hardware: the default goes to the kernel, a test installs a
// fake that checks request numbers and the structures handed over byte for byte,
// and the simulated platform installs its chip models.
//
// Results are the kernel's: -1 (or the ioctl's own negative result) with errno.
class DeviceIo
{
public:
    virtual ~DeviceIo() = default;

    [[nodiscard]] virtual int open(const char* path, int flags) = 0;
    virtual int close(int fd) = 0;
    [[nodiscard]] virtual ssize_t read(int fd, void* buffer, size_t length) = 0;
    [[nodiscard]] virtual ssize_t write(int fd, const void* data, size_t length) = 0;
    // The argument passed by value, as the kernel's unsigned long.
    [[nodiscard]] virtual int ioctlValue(int fd, unsigned long request, unsigned long value) = 0;
    // The argument passed as a pointer to the structure the request expects.
    [[nodiscard]] virtual int ioctlPointer(int fd, unsigned long request, void* argument) = 0;

    // The implementation in effect; the kernel unless one was installed.
    static DeviceIo& current();
    // Installs an implementation (not owned; it must outlive its use), or the
    // kernel again for null. Done before threads use device files.
    static void install(DeviceIo* io);
};

}  // namespace bxr
