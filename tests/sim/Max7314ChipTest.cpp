/*
 * Drives the simulated expander at address 0x20 on i2c-2 through the program's own ZarnGpio and
 * GpioBus code and checks the outcome from the other side, in the chip's registers and pins and in
 * the bus log. bus_ and chip_ lead to the same simulated device, so what one writes the other
 * shows. A test runs initMax7314 first, since the pin calls go through the bus object that
 * getMax7314 hands out after it.
 */
#include "sim/Max7314Chip.h"

#include "FrameDevicesFixture.h"
#include "app/Max7314GpioBus.h"
#include "app/ZarnGpio.h"
#include "runtime/hw/Platform.h"

#include <gtest/gtest.h>

namespace {

class Max7314ChipTest : public FrameDevicesFixture
{
protected:
    void SetUp() override
    {
        FrameDevicesFixture::SetUp();
        bus_ = bxr::Platform::get().i2cBus("/dev/i2c-2");
        chip_ = chassis_->findChip<sim::Max7314Chip>("i2c-2", 0x20);
        ASSERT_NE(chip_, nullptr);
    }

    I2cBus* bus_ = nullptr;
    std::shared_ptr<sim::Max7314Chip> chip_;
};

TEST_F(Max7314ChipTest, InitOfTheFrameExpanderIsTenRegisterWrites)
{
    ZarnGpio gpio;
    markLog();

    EXPECT_EQ(gpio.initMax7314(bus_), 0);

    EXPECT_EQ(newLines(),
              (Lines{"i2c-2 20 W 0F 0C", "i2c-2 20 W 0E 0F", "i2c-2 20 W 10 FF", "i2c-2 20 W 11 FF",
                     "i2c-2 20 W 12 FF", "i2c-2 20 W 13 FF", "i2c-2 20 W 14 FF", "i2c-2 20 W 15 FF",
                     "i2c-2 20 W 16 FF", "i2c-2 20 W 17 FF"}));
    uint8_t value = 0;
    EXPECT_TRUE(chip_->peek(0x0F, &value));
    EXPECT_EQ(value, 0x0C);
}

TEST_F(Max7314ChipTest, OutputsDriveTheirLevelAndInputsShowTheOutsideWorld)
{
    ZarnGpio gpio;
    ASSERT_EQ(gpio.initMax7314(bus_), 0);
    std::shared_ptr<GpioBus> expander = gpio.getMax7314();

    EXPECT_FALSE(expander->configureOutputPin(9, false).hasError());
    EXPECT_TRUE(chip_->isOutput(9));
    EXPECT_FALSE(chip_->level(9));
    EXPECT_FALSE(expander->setStatePin(9, true).hasError());
    EXPECT_TRUE(chip_->level(9));

    // Pin 3 stays an input: what is put on it is read back. Nothing pulls
    // the pins up: the other inputs read what is put on them too.
    ASSERT_TRUE(chip_->poke(0x00, 0xF7));
    ASSERT_TRUE(chip_->poke(0x01, 0xFF));
    // Starts as true, so that the false expected below can only come from the read.
    bool level = true;
    EXPECT_FALSE(expander->getStatePin(3, &level).hasError());
    EXPECT_FALSE(level);
    uint32_t levels = 0;
    EXPECT_FALSE(expander->getStateBus(&levels).hasError());
    EXPECT_EQ(levels, 0xFFF7u);
}

TEST_F(Max7314ChipTest, ExpanderThatDoesNotAnswerFailsTheStart)
{
    chassis_->faults().set("i2c-2:20", sim::FaultKind::nack);
    ZarnGpio gpio;
    markLog();

    EXPECT_EQ(gpio.initMax7314(bus_), -1);

    EXPECT_EQ(gpio.getMax7314(), nullptr);
    // A single line: the first refused write ends the initialisation, and the other nine are not
    // tried.
    EXPECT_EQ(newLines(), Lines{"i2c-2 20 W NACK"});
}

}  // namespace
