/*
 * Checks register access on the simulated SMI bus, first by direct calls and then through
 * LinuxSmiBus on the simulated node. Both ways reach the chips attached to the same bus, and
 * faults can hit one chip or the whole node.
 */
#include "sim/SimSmiBus.h"

#include "ChassisFixture.h"
#include "runtime/hw/LinuxSmiBus.h"
#include "sim/SimPlatform.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

using SimSmiBusTest = ChassisFixture;

TEST_F(SimSmiBusTest, DevicesKeepTheirRegistersAndAbsentOnesReadAllOnes)
{
    SmiInterface& bus = *chassis_->findSmiBus("/dev/smi");
    chassis_->findSmiBus("smi")->attach(0x1C, std::make_shared<sim::SmiChip>());
    uint16_t value = 0;
    markLog();
    ASSERT_FALSE(bus.write(0x1C, 0x19, 0x1234).hasError());
    // 0x3C and 0xF9 keep their low five bits, 0x1C and 0x19, so this reads back the register just
    // written.
    ASSERT_FALSE(bus.read(0x3C, 0xF9, &value).hasError());  // five bits of each
    EXPECT_EQ(value, 0x1234);
    // Nothing is attached at 5, yet the read succeeds: absence shows in the value, not in the
    // error code.
    ASSERT_FALSE(bus.read(0x05, 0x00, &value).hasError());
    EXPECT_EQ(value, 0xFFFF);
    EXPECT_THAT(newLines(),
                ElementsAre("smi 1C 19 W 1234", "smi 1C 19 R 1234", "smi 05 00 R FFFF"));

    chassis_->faults().set("smi:1C", sim::FaultKind::error, 1);
    EXPECT_EQ(bus.read(0x1C, 0x19, &value).getValue(), 1u);
    chassis_->faults().set("/dev/smi", sim::FaultKind::missing);
    EXPECT_EQ(bus.write(0x1C, 0x19, 1).getValue(), 1u);
}

TEST_F(SimSmiBusTest, LinuxDriverOnTheSimulatedNode)
{
    sim::SimPlatform platform(*chassis_);
    bxr::Platform::select(&platform);
    chassis_->findSmiBus("smi")->attach(0x1C, std::make_shared<sim::SmiChip>());
    {
        LinuxSmiBus driver(bxr::SystemRoot::resolve("/dev/smi").c_str());
        ASSERT_TRUE(driver.isValid());
        uint16_t value = 0;
        ASSERT_FALSE(driver.write(0x1C, 0x19, 0xABCD).hasError());
        ASSERT_FALSE(driver.read(0x1C, 0x19, &value).hasError());
        EXPECT_EQ(value, 0xABCD);
        chassis_->faults().set("smi:1C", sim::FaultKind::timeout, 1);
        // The chip's timeout comes out of the driver as 1, the same code a plain error gives on
        // the direct bus above.
        EXPECT_EQ(driver.read(0x1C, 0x19, &value).getValue(), 1u);
    }
    bxr::Platform::select(nullptr);
}

}  // namespace
