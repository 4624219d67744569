/*
 * Checks that the live LED object sets up the port expander at 0x41 on i2c-1 and then toggles one
 * expander pin and a sysfs brightness file on each tick. The first getInstance() does the set-up
 * writes, and tick() alternates between lit and dark. The second test makes the expander refuse
 * and expects the sysfs half to carry on alone.
 */
#include "sim/Stmpe811Chip.h"

#include "FrameDevicesFixture.h"
#include "app/ZarnStmpeLiveLed.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class Stmpe811ChipTest : public FrameDevicesFixture
{
protected:
    void TearDown() override
    {
        // The instance is global, so it is destroyed here; otherwise the next test's getInstance()
        // would not write the set-up sequence again.
        ZarnStmpeLiveLed::destroyInstance();
        FrameDevicesFixture::TearDown();
    }

    std::string ledFile() const
    {
        std::ifstream in(root_ + "/sys/class/leds/live-v12/brightness");
        std::string text;
        std::getline(in, text);
        return text;
    }
};

TEST_F(Stmpe811ChipTest, LiveLedIsSetUpDarkThenDrivesTheGreenPinLowAndHigh)
{
    auto chip = chassis_->findChip<sim::Stmpe811Chip>("i2c-1", 0x41);
    ASSERT_NE(chip, nullptr);

    ZarnStmpeLiveLed* led = ZarnStmpeLiveLed::getInstance();
    EXPECT_EQ(newLinesOf("i2c-1"),
              (Lines{"i2c-1 41 W 04 0B", "i2c-1 41 W 17 90", "i2c-1 41 W 13 90", "i2c-1 41 W 10 80",
                     "i2c-1 41 W 10 10"}));
    // 0x90 is 0x80 | 0x10, green and red; both are active low, so both bits high means dark.
    EXPECT_EQ(chip->pinLevels() & 0x90, 0x90);
    EXPECT_EQ(ledFile(), "0");

    markLog();
    led->tick();
    EXPECT_EQ(chip->pinLevels() & 0x90, 0x10);  // green lit (low), red dark
    EXPECT_EQ(ledFile(), "1");
    led->tick();
    EXPECT_EQ(chip->pinLevels() & 0x90, 0x90);
    EXPECT_EQ(ledFile(), "0");
    EXPECT_EQ(newLines(),
              (Lines{"i2c-1 41 W 11 80", "sysfs /sys/class/leds/live-v12/brightness 1",
                     "i2c-1 41 W 10 80", "sysfs /sys/class/leds/live-v12/brightness 0"}));
}

TEST_F(Stmpe811ChipTest, ExpanderThatDoesNotAnswerLeavesTheSysfsLedBlinking)
{
    chassis_->faults().set("i2c-1:41", sim::FaultKind::nack);

    ZarnStmpeLiveLed* led = ZarnStmpeLiveLed::getInstance();
    markLog();
    led->tick();
    led->tick();

    EXPECT_EQ(led->getI2cStatus(), -1);
    EXPECT_EQ(newLines(), (Lines{"sysfs /sys/class/leds/live-v12/brightness 1",
                                 "sysfs /sys/class/leds/live-v12/brightness 0"}));
}

}  // namespace
