/*
 * Checks that SimPlatform hands out the chassis's own bus objects, and a closed but usable one
 * where the node is missing. Selecting the platform also switches the current DeviceIo, which the
 * end of the test checks in both directions.
 */
#include "sim/SimPlatform.h"

#include "ChassisFixture.h"

#include <gtest/gtest.h>

namespace {

using SimPlatformTest = ChassisFixture;

TEST_F(SimPlatformTest, HandsOutTheChassisBusesAndClosedOnesForMissingNodes)
{
    sim::SimPlatform platform(*chassis_);
    // A value that neither outcome gives, so the first check proves that result was written.
    int result = -5;
    EXPECT_EQ(platform.i2cBus("/dev/i2c-2", &result), chassis_->findI2cBus("i2c-2"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(platform.spiBus("/dev/spidev3.2", &result), chassis_->findSpiBus("spidev3.2"));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(platform.smiBus("/dev/smi", &result), chassis_->findSmiBus("smi"));
    EXPECT_EQ(result, 0);

    I2cBus* missing = platform.i2cBus("/dev/i2c-5", &result);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(result, -1);
    // The result pointer may be left out. The same object comes back each time, so a caller may
    // keep the pointer while the node is still missing.
    EXPECT_EQ(platform.i2cBus("/dev/i2c-5"), missing);
    uint8_t byte = 0;
    const I2cBus::Settings settings = {0, 1000, 400000, 1};
    EXPECT_EQ(missing->read(0xA0, 0, &byte, 1, &settings).getValue(), 3u);
    // The node appears later: the same bus opens.
    chassis_->faults().clear("/dev/i2c-5");
    platform.i2cBus("/dev/i2c-5", &result);
    EXPECT_EQ(result, 0);

    bxr::Platform::select(&platform);
    EXPECT_EQ(&bxr::Platform::get(), &platform);
    EXPECT_EQ(&bxr::DeviceIo::current(), &chassis_->deviceIo());
    bxr::Platform::select(nullptr);
    EXPECT_NE(&bxr::DeviceIo::current(), &chassis_->deviceIo());
}

}  // namespace
