/*
 * Checks the platform that hands out I2C, SPI and SMI buses by node path when no other platform
 * was selected. A bus object is created on the first request and kept even if its node cannot be
 * opened, and a later request for the same path returns that object and tries again. The platform
 * is a process-wide singleton, so the tests that request buses end with clear() to keep them from
 * reaching the next test.
 */
#include "runtime/hw/DevicePlatform.h"

#include "runtime/SystemRoot.h"
#include "support/FakeDeviceIo.h"
#include "support/ThreadState.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(DevicePlatform, IsInEffectWhenNothingElseWasSelected)
{
    EXPECT_EQ(&bxr::Platform::get(), &bxr::DevicePlatform::getInstance());
    EXPECT_EQ(&bxr::DeviceIo::current(), &bxr::DevicePlatform::getInstance().deviceIo());
}

TEST(DevicePlatform, OpensNodesUnderTheSystemRootAndSharesOneBusPerNode)
{
    FakeDeviceIo kernel;
    const std::string node = bxr::SystemRoot::resolve("/dev/i2c-7");
    // I2C_FUNCS is answered with plain I2C support, and other requests succeed without touching
    // their argument.
    kernel.onIoctl([](const FakeDeviceIo::Ioctl& call, void* argument) {
        if (call.request == I2C_FUNCS) {
            *static_cast<unsigned long*>(argument) = I2C_FUNC_I2C;
        }
        return 0;
    });
    bxr::DevicePlatform& platform = bxr::DevicePlatform::getInstance();

    int result = 0;
    // The node has not been added yet, so the open fails: the caller still gets a usable pointer,
    // the failure goes to result, and transfers report an error.
    I2cBus* missing = platform.i2cBus("/dev/i2c-7", &result);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(kernel.events().at(0), "open " + node);
    uint8_t byte = 0;
    const I2cBus::Settings settings = {0, 1000, 400000, 1};
    EXPECT_TRUE(missing->read(0xA0, 0, &byte, 1, &settings).hasError());

    // The node appears: the next call opens the same bus object.
    kernel.addNode(node);
    // The pointer handed out earlier stays valid and starts to work, so a caller that kept it need
    // not ask again.
    EXPECT_EQ(platform.i2cBus("/dev/i2c-7", &result), missing);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(missing->read(0xA0, 0, &byte, 1, &settings).hasError());

    int smiResult = 0;
    SmiInterface* smi = platform.smiBus("/dev/smi-test", &smiResult);
    ASSERT_NE(smi, nullptr);
    EXPECT_EQ(smiResult, -1);
    uint16_t value = 0;
    EXPECT_EQ(smi->read(1, 1, &value).getValue(), 1u);

    // The buses hold descriptors of this fake kernel: close them while it lives.
    platform.clear();
}

TEST(DevicePlatform, NodesOfOneSpiControllerShareTheirLock)
{
    bxr::DevicePlatform& platform = bxr::DevicePlatform::getInstance();
    SpiBus* chip = platform.spiBus("/dev/spidev5.0");
    SpiBus* glitch = platform.spiBus("/dev/spidev5.2");
    SpiBus* elsewhere = platform.spiBus("/dev/spidev6.0");
    ASSERT_NE(chip, glitch);

    // The main thread holds chip's lock while the other thread takes a lock on controller 6 and
    // then one on controller 5. The first must succeed and the second must wait.
    std::atomic<bool> glitchTaken{false};
    std::atomic<bool> otherControllerTaken{false};
    std::atomic<pid_t> otherThread{0};
    chip->lock();
    std::thread other([&] {
        otherThread = currentThreadId();
        elsewhere->lock();
        otherControllerTaken = true;
        elsewhere->unlock();
        glitch->lock();
        glitchTaken = true;
        glitch->unlock();
    });
    EXPECT_TRUE(waitUntil([&] { return otherControllerTaken.load(); }));
    // Blocked on the shared lock, or through it where the lock is not shared.
    EXPECT_TRUE(waitUntil([&] { return isBlocked(otherThread) || glitchTaken; }));
    // This has to be checked before chip is unlocked, since afterwards the other thread may take
    // the lock at any moment.
    EXPECT_FALSE(glitchTaken);
    chip->unlock();
    other.join();
    EXPECT_TRUE(glitchTaken);
    platform.clear();
}

}  // namespace
