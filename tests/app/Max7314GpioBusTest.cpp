/*
 * Checks that the GPIO bus adapter turns pin, mask and whole-bus calls into the right register
 * transfers. Calls run from gpio_ through chip_ and device_ to a recording bus, whose registers a
 * test seeds and whose answer it can replace by a failure. The tests compare the ordered trace,
 * the values returned or the combined error code. Registers come in pairs, the lower address for
 * pins 0 to 7, the next for pins 8 to 15.
 */
#include "app/Max7314GpioBus.h"

#include "runtime/hw/GpioBusPin.h"
#include "support/RecordingI2cBus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Max7314GpioBusTest : public ::testing::Test
{
protected:
    Max7314GpioBusTest()
        : device_(&bus_, Max7314::kFrameAddress, &Max7314::I2cSettings),
          chip_(&device_),
          gpio_(&chip_)
    {}

    // "R03" for a read of register 3, "W03=82" for a write.
    std::vector<std::string> trace() const
    {
        std::vector<std::string> result;
        for (const RecordingI2cBus::Transfer& t : bus_.dataTransfers()) {
            char text[32];
            if (t.isRead) {
                snprintf(text, sizeof(text), "R%02X", t.registerAddress);
            } else {
                int n = snprintf(text, sizeof(text), "W%02X=", t.registerAddress);
                for (uint8_t byte : t.data) {
                    n += snprintf(text + n, sizeof(text) - static_cast<std::size_t>(n), "%02X",
                                  byte);
                }
            }
            result.push_back(text);
        }
        return result;
    }

    // Each object takes the address of the one declared above it, so this order must stay: members
    // are built top to bottom and destroyed in reverse.
    RecordingI2cBus bus_;
    I2cDevice device_;
    Max7314 chip_;
    Max7314GpioBus gpio_;
};

using Trace = std::vector<std::string>;

TEST_F(Max7314GpioBusTest, ConfigureOutputPinSetsTheLevelBeforeTheDirection)
{
    bus_.registers = {{0x03, 0x00}, {0x07, 0xFF}};

    EXPECT_FALSE(gpio_.configureOutputPin(9, true).hasError());

    // Pin 9 is bit 1 of the upper half: the level goes from 00 to 02, the direction from FF to FD,
    // where 0 means output. The wanted level is thus in place before the pin starts to drive.
    EXPECT_EQ(trace(), (Trace{"R03", "W03=02", "R07", "W07=FD"}));
}

TEST_F(Max7314GpioBusTest, ConfigureOutputStopsWhenTheLevelCannotBeWritten)
{
    bus_.answer = [](const RecordingI2cBus::Transfer& t) {
        return t.registerAddress < 0x06 && !t.isRead ? I2cBus::notAcknowledged : I2cBus::success;
    };

    EXPECT_EQ(gpio_.configureOutputPin(2, false).getValue(), 0x113u);
    EXPECT_EQ(gpio_.configureOutputMask(0x00F0, 0x0010).getValue(), 0x113u);

    // No access to register 6 follows: when the level write fails, the direction is left alone.
    EXPECT_EQ(trace(), (Trace{"R02", "W02=00", "R02", "W02=1000"}));
}

TEST_F(Max7314GpioBusTest, ConfigureOutputMaskWritesLevelsThenDirections)
{
    bus_.registers = {{0x02, 0x00}, {0x03, 0x00}, {0x06, 0xFF}, {0x07, 0xFF}};

    EXPECT_FALSE(gpio_.configureOutputMask(0x0300, 0x0100).hasError());

    // Two-byte data goes low half first: directions 0xFFFF with 0x0300 cleared give 0xFCFF, sent
    // as FF FC.
    EXPECT_EQ(trace(), (Trace{"R02", "W02=0001", "R06", "W06=FFFC"}));
}

TEST_F(Max7314GpioBusTest, SetStateMaskChangesBothHalvesInOneTwoByteWrite)
{
    bus_.registers = {{0x02, 0x00}, {0x03, 0xFF}};

    EXPECT_FALSE(gpio_.setStateMask(0x0101, 0x0001).hasError());
    EXPECT_FALSE(gpio_.setStateBus(0x8001).hasError());

    // The held 0xFF00 loses mask 0x0101 and gains 0x0001, giving 0xFE01. Setting the whole bus
    // also reads first, though all 16 bits are replaced.
    EXPECT_EQ(trace(), (Trace{"R02", "W02=01FE", "R02", "W02=0180"}));
}

TEST_F(Max7314GpioBusTest, StateBusHoldsPins0To7LowAndPins8To15High)
{
    bus_.registers = {{0x00, 0x5A}, {0x01, 0xC3}, {0x02, 0x11}, {0x03, 0x22}};

    // All bits start set, so the comparison also proves that the upper 16 are cleared.
    uint32_t values = 0xFFFFFFFF;
    EXPECT_FALSE(gpio_.getStateBus(&values).hasError());
    EXPECT_EQ(values, 0xC35Au);
    EXPECT_FALSE(gpio_.getOutputStateBus(&values).hasError());
    EXPECT_EQ(values, 0x2211u);
}

TEST_F(Max7314GpioBusTest, DirectionIsOutputExactlyWhenTheChipSaysSo)
{
    bus_.registers = {{0x06, 0x01}};

    Gpio::Direction_t direction = Gpio::output;
    EXPECT_FALSE(gpio_.getDirectionPin(0, &direction).hasError());
    EXPECT_EQ(direction, Gpio::input);
    EXPECT_FALSE(gpio_.getDirectionPin(1, &direction).hasError());
    EXPECT_EQ(direction, Gpio::output);
}

TEST_F(Max7314GpioBusTest, PinsAbove15AreCode2WithoutATransfer)
{
    bool level = false;
    Gpio::Direction_t direction = Gpio::input;
    EXPECT_EQ(gpio_.configureInputPin(16).getValue(), 2u);
    EXPECT_EQ(gpio_.configureOutputPin(16, true).getValue(), 2u);
    EXPECT_EQ(gpio_.getDirectionPin(31, &direction).getValue(), 2u);
    EXPECT_EQ(gpio_.getStatePin(16, &level).getValue(), 2u);
    EXPECT_EQ(gpio_.getOutputStatePin(16, &level).getValue(), 2u);
    EXPECT_EQ(gpio_.setStatePin(16, true).getValue(), 2u);
    EXPECT_TRUE(bus_.transfers.empty());
}

TEST_F(Max7314GpioBusTest, FailuresOfTheChipCarryBothDriverCodes)
{
    bus_.answer = [](const RecordingI2cBus::Transfer&) { return I2cBus::timedOut; };

    bool level = false;
    uint32_t values = 0;
    // One hex digit per layer: 2 is the bus's time-out, 1 comes from the chip driver and 3 from
    // the adapter.
    EXPECT_EQ(gpio_.getStatePin(4, &level).getValue(), 0x213u);
    EXPECT_EQ(gpio_.getStateBus(&values).getValue(), 0x213u);
    EXPECT_EQ(gpio_.setStatePin(4, true).getValue(), 0x213u);
    EXPECT_EQ(gpio_.configureInputMask(0xFF).getValue(), 0x213u);
}

TEST_F(Max7314GpioBusTest, SinglePinsCanBeHandedOut)
{
    bus_.registers = {{0x02, 0x00}, {0x06, 0xFF}};
    GpioBusPin pin(&gpio_, 5);

    EXPECT_FALSE(pin.configureOutput(true).hasError());
    bool level = false;
    EXPECT_FALSE(pin.getOutputState(&level).hasError());
    EXPECT_TRUE(level);
    EXPECT_EQ(bus_.registers[0x06], 0xDF);
}

}  // namespace
