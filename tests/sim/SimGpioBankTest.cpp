/*
 * Drives pins of a simulated GPIO bank through GpioBusPin and from the outside through setInput,
 * then compares the levels, the bus value and the log. Faults are addressed to the bank by its
 * name.
 */
#include "sim/SimGpioBank.h"

#include "ChassisFixture.h"
#include "runtime/hw/GpioBusPin.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

using SimGpioBankTest = ChassisFixture;

TEST_F(SimGpioBankTest, OutputsReadWhatTheyDriveInputsWhatTheWorldPutsOnThem)
{
    sim::SimGpioBank& bank = chassis_->addGpioBank("frame", 8);
    GpioBusPin reset(&bank, 2);
    GpioBusPin present(&bank, 5);
    markLog();
    ASSERT_FALSE(reset.configureOutput(true).hasError());
    ASSERT_FALSE(present.configureInput().hasError());
    bank.setInput(5, true);
    bank.setInput(2, false);  // an output ignores the outside level
    bool level = false;
    ASSERT_FALSE(present.getState(&level).hasError());
    EXPECT_TRUE(level);
    ASSERT_FALSE(reset.clear().hasError());
    ASSERT_FALSE(reset.getOutputState(&level).hasError());
    EXPECT_FALSE(level);
    uint32_t values = 0;
    ASSERT_FALSE(bank.getStateBus(&values).hasError());
    // Pin 5 is high from outside, which is 1 << 5 = 0x20. Pin 2 was cleared and adds nothing.
    EXPECT_EQ(values, 0x20u);
    // Starts as the opposite of the expected answer, so a call that wrote nothing would be
    // noticed.
    Gpio::Direction_t direction = Gpio::input;
    ASSERT_FALSE(reset.getDirection(&direction).hasError());
    EXPECT_EQ(direction, Gpio::output);
    EXPECT_THAT(newLines(),
                ElementsAre("gpio frame 2 out 1", "gpio frame 5 in", "gpio frame 5 input 1",
                            "gpio frame 2 input 0", "gpio frame 2 = 0"));
}

TEST_F(SimGpioBankTest, FaultsAndPinsBeyondTheBankFail)
{
    sim::SimGpioBank& bank = chassis_->addGpioBank("expander", 16);
    GpioBusPin pin(&bank, 3);
    chassis_->faults().set("gpio:expander", sim::FaultKind::error, 1);
    // The count of 1 is used up by this call, so the same call on the next line succeeds.
    EXPECT_EQ(pin.set().getValue(), 0x12u);
    EXPECT_FALSE(pin.set().hasError());
    // Sixteen pins are numbered 0 to 15, so 16 is the first one refused; in the mask form that is
    // bit 16, 0x10000.
    EXPECT_EQ(bank.setStatePin(16, true).getValue(), 1u);
    EXPECT_EQ(bank.setStatePin(200, true).getValue(), 1u);
    EXPECT_EQ(bank.setStateMask(0x10000, 0).getValue(), 1u);
}

}  // namespace
