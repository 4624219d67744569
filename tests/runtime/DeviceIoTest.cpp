#include "runtime/hw/DeviceFile.h"
#include "runtime/hw/DeviceIo.h"
#include "runtime/hw/KernelDeviceIo.h"

#include "support/FakeDeviceIo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every system call of a device file goes through the installed door, and
// the descriptor is closed by the door that opened it.
TEST(DeviceIo, DeviceFilesGoThroughTheInstalledImplementation)
{
    {
        FakeDeviceIo kernel;
        EXPECT_EQ(&bxr::DeviceIo::current(), &kernel);
        kernel.addNode("/sandbox/dev/zarngpio");
        kernel.onIoctl([](const FakeDeviceIo::Ioctl& call, void* argument) {
            if (call.byPointer) {
                *static_cast<unsigned*>(argument) = 0x55;
            }
            return 0;
        });
        {
            DeviceFile device;
            ASSERT_EQ(device.open("/sandbox/dev/zarngpio"), 0);
            unsigned value = 0;
            EXPECT_EQ(device.ioctlWrite(0x40047A01, 7), 0);
            EXPECT_EQ(device.ioctlRead(static_cast<int>(0x80047A02u), &value), 0);
            EXPECT_EQ(value, 0x55u);
            EXPECT_EQ(device.write("abc", 3), 3);
            EXPECT_EQ(device.writeAll("abc", 3), 3);
        }
        const auto calls = kernel.ioctls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_FALSE(calls[0].byPointer);
        EXPECT_EQ(calls[0].value, 7u);
        // The request keeps its 32 bits: no sign extension on a 64-bit host.
        EXPECT_EQ(calls[1].request, 0x80047A02u);
        EXPECT_EQ(kernel.events().back(), "close /sandbox/dev/zarngpio");

        DeviceFile missing;
        EXPECT_EQ(missing.open("/sandbox/dev/absent"), -1);
        EXPECT_FALSE(missing.isValid());
    }
    EXPECT_EQ(&bxr::DeviceIo::current(), &bxr::KernelDeviceIo::getInstance());
}

}  // namespace
