/*
 * Exercises the descriptor wrapper and its memory-mapping variant against real files and FIFOs in
 * the sandbox, so no hardware is needed. Each test creates its own node, opens it through the
 * wrapper, and checks the result through the raw descriptor or a second, independent one. The
 * mapping tests depend on order: an object has an address from a successful openAndMap() until
 * close().
 */
#include "SandboxPath.h"

#include "runtime/hw/DeviceFile.h"
#include "runtime/hw/MappableDeviceFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// A FIFO stands in for a device node: it opens read-write and answers a
// pointer ioctl (FIONREAD) without any hardware.
TEST(DeviceFile, OpensReadWriteAndPassesIoctlPointers)
{
    const std::string path = sandboxPath("device-fifo");
    // A FIFO left by an earlier run would make mkfifo() fail with EEXIST.
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    DeviceFile device;
    ASSERT_EQ(device.open(path.c_str()), 0);
    EXPECT_TRUE(fcntl(device.getRawFileDescriptor(), F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(device.write("12345", 5), 5);

    // The five bytes written above are still unread in the FIFO, so FIONREAD reports 5 through
    // both pointer variants.
    unsigned int pending = 0;
    EXPECT_EQ(device.ioctlRead(FIONREAD, &pending), 0);
    EXPECT_EQ(pending, 5u);
    int pendingInt = 0;
    EXPECT_EQ(device.ioctlReadData(FIONREAD, &pendingInt), 0);
    EXPECT_EQ(pendingInt, 5);

    const int on = 1;
    EXPECT_EQ(device.ioctlWriteData(FIONBIO, &on), 0);
    EXPECT_TRUE(fcntl(device.getRawFileDescriptor(), F_GETFL) & O_NONBLOCK);

    // Opening an already open device reports success and keeps the first descriptor, even with a
    // different path.
    const int fd = device.getRawFileDescriptor();
    EXPECT_EQ(device.open(sandboxPath("other").c_str()), 0);
    EXPECT_EQ(device.getRawFileDescriptor(), fd);
}

TEST(DeviceFile, FailuresAreReported)
{
    DeviceFile device;
    EXPECT_EQ(device.open(sandboxPath("no-such-device").c_str()), -1);
    EXPECT_FALSE(device.isValid());
    unsigned int value = 0;
    EXPECT_EQ(device.ioctlRead(FIONREAD, &value), -1);
    // errno is read right after this call, before another call can change it.
    EXPECT_EQ(device.ioctlWrite(FIONBIO, 1), -1);
    EXPECT_EQ(errno, EBADF);
}

TEST(MappableDeviceFile, MapsTheDeviceShared)
{
    const std::string path = sandboxPath("mappable");
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 4096), 0);
        ::close(fd);
    }
    MappableDeviceFile device;
    // Plain open() is refused for a mappable device, although the file exists and could be opened.
    EXPECT_EQ(device.open(path.c_str()), -1);
    EXPECT_EQ(device.getAddress(), nullptr);
    ASSERT_EQ(device.openAndMap(path.c_str(), 4096), 0);
    void* address = device.getAddress();
    ASSERT_NE(address, nullptr);
    std::memcpy(address, "regs", 4);
    EXPECT_EQ(device.openAndMap(path.c_str(), 4096), 0);
    EXPECT_EQ(device.getAddress(), address);

    EXPECT_EQ(device.close(), 0);
    EXPECT_EQ(device.getAddress(), nullptr);
    EXPECT_FALSE(device.isValid());

    // Reading through a separate descriptor shows that the bytes reached the file. With a private
    // mapping they would have stayed in this process.
    char buffer[4] = {};
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::read(fd, buffer, 4), 4);
    ::close(fd);
    EXPECT_EQ(std::memcmp(buffer, "regs", 4), 0);
}

TEST(MappableDeviceFile, FailedMappingClosesTheDescriptor)
{
    const std::string path = sandboxPath("unmappable-fifo");
    std::remove(path.c_str());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    MappableDeviceFile device;
    // A FIFO can be opened but not mapped, so this reaches the failure after the open, where the
    // descriptor has to be given back.
    EXPECT_EQ(device.openAndMap(path.c_str(), 4096), -1);
    EXPECT_EQ(device.getAddress(), nullptr);
    EXPECT_FALSE(device.isValid());
    EXPECT_EQ(device.openAndMap(sandboxPath("absent").c_str(), 4096), -1);
}

}  // namespace
