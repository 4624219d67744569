#include "app/Max7314.h"

#include "support/RecordingI2cBus.h"
#include "support/SlowRegisterBus.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class Max7314Test : public ::testing::Test
{
protected:
    Max7314Test() : device_(&bus_, Max7314::kFrameAddress, &Max7314::I2cSettings), chip_(&device_)
    {}

    RecordingI2cBus bus_;
    I2cDevice device_;
    Max7314 chip_;
};

struct Access
{
    bool isRead;
    uint32_t reg;
    std::vector<uint8_t> data;  // written bytes; for reads the length in one byte
};

// Reduces the recorded transfers to what the tests compare. A read carries its length in place of
// data, so a two-byte read from register 2 becomes {true, 0x02, {2}}.
std::vector<Access> accesses(const RecordingI2cBus& bus)
{
    std::vector<Access> result;
    for (const RecordingI2cBus::Transfer& t : bus.dataTransfers()) {
        result.push_back(
            {t.isRead, t.registerAddress,
             t.isRead ? std::vector<uint8_t>{static_cast<uint8_t>(t.length)} : t.data});
    }
    return result;
}

void expectAccesses(const RecordingI2cBus& bus, const std::vector<Access>& expected)
{
    const std::vector<Access> seen = accesses(bus);
    // Stops before the loop when the counts differ, as the loop indexes both lists with the same
    // i. ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].isRead, expected[i].isRead) << "access " << i;
        EXPECT_EQ(seen[i].reg, expected[i].reg) << "access " << i;
        EXPECT_EQ(seen[i].data, expected[i].data) << "access " << i;
    }
}

TEST_F(Max7314Test, InitWritesConfigurationMasterIntensityAndEveryOutputIntensity)
{
    EXPECT_FALSE(chip_.init().hasError());

    // The order matters to the comparison: 0x0F comes before 0x0E, then the eight registers 0x10
    // to 0x17, ten writes in all.
    std::vector<Access> expected = {{false, 0x0F, {0x0C}}, {false, 0x0E, {0x0F}}};
    for (uint32_t reg = 0x10; reg <= 0x17; ++reg) {
        expected.push_back({false, reg, {0xFF}});
    }
    expectAccesses(bus_, expected);
    for (const RecordingI2cBus::Transfer& t : bus_.transfers) {
        EXPECT_EQ(t.address, 0x40);
        EXPECT_EQ(t.settings, &Max7314::I2cSettings);
    }
    EXPECT_EQ(Max7314::I2cSettings.flags, 0);
    EXPECT_EQ(Max7314::I2cSettings.timeout, 1000);
    EXPECT_EQ(Max7314::I2cSettings.speed, 400000u);
    EXPECT_EQ(Max7314::I2cSettings.registerAddressSize, 1);
}

TEST_F(Max7314Test, InitStopsAtTheFirstFailedWriteWithTheTransferCodeOnTop)
{
    bus_.answer = [](const RecordingI2cBus::Transfer& t) {
        return t.registerAddress == 0x12 ? I2cBus::notAcknowledged : I2cBus::success;
    };

    ErrorCode result = chip_.init();

    EXPECT_EQ(result.getValue(), 0x11u);  // the bus's 1 under the driver's 1
    EXPECT_EQ(bus_.transfers.back().registerAddress, 0x12u);
    // The failed write is recorded too: 0x0F, 0x0E, 0x10, 0x11 and 0x12 make five, and nothing
    // follows it.
    EXPECT_EQ(bus_.transfers.size(), 5u);
}

TEST_F(Max7314Test, PinOperationsUseTheRegisterOfThePinsHalf)
{
    // The two halves differ on purpose. Pins 7 and 15 are both bit 7, but only register 0x01 has
    // that bit set, so reading the wrong half would swap their levels.
    bus_.registers = {{0x00, 0x01}, {0x01, 0x80}, {0x02, 0x00},
                      {0x03, 0x02}, {0x06, 0xFF}, {0x07, 0xFD}};
    struct Case
    {
        unsigned char pin;
        bool input;
        bool output;
        Max7314::PortDirection_t direction;
    };
    const Case cases[] = {
        {0, true, false, Max7314::input},
        {7, false, false, Max7314::input},
        {9, false, true, Max7314::output},
        {15, true, false, Max7314::input},
    };
    for (const Case& c : cases) {
        // Each result starts as the opposite of what is expected, so a call that succeeds without
        // storing anything is caught.
        bool level = !c.input;
        EXPECT_FALSE(chip_.readPin(c.pin, &level).hasError());
        EXPECT_EQ(level, c.input) << "pin " << int(c.pin);
        level = !c.output;
        EXPECT_FALSE(chip_.readOutputStatePin(c.pin, &level).hasError());
        EXPECT_EQ(level, c.output) << "pin " << int(c.pin);
        Max7314::PortDirection_t direction =
            c.direction == Max7314::input ? Max7314::output : Max7314::input;
        EXPECT_FALSE(chip_.getPinDirection(c.pin, &direction).hasError());
        EXPECT_EQ(direction, c.direction) << "pin " << int(c.pin);
    }
}

TEST_F(Max7314Test, BusReadsPutPins0To7InTheLowByte)
{
    bus_.registers = {{0x00, 0x34}, {0x01, 0x12}, {0x02, 0xCD}, {0x03, 0xAB}};

    unsigned short levels = 0;
    EXPECT_FALSE(chip_.readBus(&levels).hasError());
    EXPECT_EQ(levels, 0x1234);
    EXPECT_FALSE(chip_.readOutputStateBus(&levels).hasError());
    EXPECT_EQ(levels, 0xABCD);
    expectAccesses(bus_, {{true, 0x00, {2}}, {true, 0x02, {2}}});
}

TEST_F(Max7314Test, WritePinChangesOnlyItsBitOfWhatTheChipHolds)
{
    bus_.registers = {{0x03, 0x81}};

    EXPECT_FALSE(chip_.writePin(9, true).hasError());
    EXPECT_FALSE(chip_.writePin(15, false).hasError());

    // The second change builds on the first: 0x81 with bit 1 set is 0x83, and 0x83 with bit 7
    // cleared is 0x03.
    expectAccesses(
        bus_, {{true, 0x03, {1}}, {false, 0x03, {0x83}}, {true, 0x03, {1}}, {false, 0x03, {0x03}}});
}

TEST_F(Max7314Test, DirectionMaskRewritesBothRegistersInOneTransfer)
{
    bus_.registers = {{0x06, 0xF0}, {0x07, 0x0F}};

    EXPECT_FALSE(chip_.configureDirectionMask(0x0101, Max7314::input).hasError());
    EXPECT_FALSE(chip_.configureDirectionMask(0x8080, Max7314::output).hasError());

    // A set bit means input. The pair holds 0x0FF0: setting 0x0101 gives 0x0FF1, sent as F1 0F,
    // and clearing 0x8080 gives 0x0F71, sent as 71 0F.
    expectAccesses(bus_, {{true, 0x06, {2}},
                          {false, 0x06, {0xF1, 0x0F}},
                          {true, 0x06, {2}},
                          {false, 0x06, {0x71, 0x0F}}});
}

TEST_F(Max7314Test, WriteBusMaskReplacesOnlyTheMaskedBits)
{
    bus_.registers = {{0x02, 0x00}, {0x03, 0xFF}};

    EXPECT_FALSE(chip_.writeBusMask(0x0101, 0x0001).hasError());

    expectAccesses(bus_, {{true, 0x02, {2}}, {false, 0x02, {0x01, 0xFE}}});
}

TEST_F(Max7314Test, PinAbove15IsCode2WithoutAnyTransfer)
{
    bool level = false;
    Max7314::PortDirection_t direction = Max7314::input;
    EXPECT_EQ(chip_.readPin(16, &level).getValue(), 2u);
    EXPECT_EQ(chip_.readOutputStatePin(16, &level).getValue(), 2u);
    EXPECT_EQ(chip_.getPinDirection(16, &direction).getValue(), 2u);
    EXPECT_EQ(chip_.writePin(16, true).getValue(), 2u);
    EXPECT_EQ(chip_.configureDirectionPin(200, Max7314::output).getValue(), 2u);
    EXPECT_TRUE(bus_.transfers.empty());
}

TEST_F(Max7314Test, FailedReadOfAChangeWritesNothing)
{
    bus_.answer = [](const RecordingI2cBus::Transfer& t) {
        return t.isRead ? I2cBus::timedOut : I2cBus::success;
    };

    // The bus's time-out, 2, sits in the digit above the driver's own 1, which gives 0x21.
    EXPECT_EQ(chip_.writePin(3, true).getValue(), 0x21u);
    EXPECT_EQ(chip_.writeBusMask(0xFFFF, 0).getValue(), 0x21u);
    bool level = false;
    EXPECT_EQ(chip_.readPin(3, &level).getValue(), 0x21u);
    for (const RecordingI2cBus::Transfer& t : bus_.transfers) {
        EXPECT_TRUE(t.isRead);
    }
}

// Both threads change register 0x02, one through one-byte pin writes, the other through two-byte
// mask writes. If one thread's read fell between the other's read and write, its later write would
// bring back the old value and drop a bit. The outcome depends on scheduling, hence the 20 rounds.
TEST(Max7314ConcurrencyTest, PinsOfOneRegisterChangedFromTwoThreadsKeepEachOthersUpdate)
{
    SlowRegisterBus bus;
    I2cDevice device(&bus, Max7314::kFrameAddress, &Max7314::I2cSettings);
    Max7314 chip(&device);

    for (int round = 0; round < 20; ++round) {
        // Clears both output registers for the round. The temporary vector lives until the end of
        // the full statement, so its data stays valid during the call.
        bus.write(0x40, 0x02, std::vector<uint8_t>{0x00, 0x00}.data(), 2, nullptr);
        // One thread works on single pins, the other on masks, as the board
        // manager and a debug property would.
        std::thread low([&] {
            for (unsigned char pin = 0; pin < 4; ++pin) {
                EXPECT_FALSE(chip.writePin(pin, true).hasError());
            }
        });
        std::thread high([&] {
            for (unsigned pin = 4; pin < 8; ++pin) {
                const unsigned short bit = static_cast<unsigned short>(1u << pin);
                EXPECT_FALSE(chip.writeBusMask(bit, bit).hasError());
            }
        });
        // Both joins come before the ASSERTs: an early return with a thread still joinable would
        // end the program through std::terminate.
        low.join();
        high.join();
        // Pins 0 to 3 give 0x0F and pins 4 to 7 give 0xF0, so 0xFF means that no update was lost.
        // Register 0x03 must stay 0 although each mask write sends it as well.
        ASSERT_EQ(bus.at(0x02), 0xFF) << "round " << round;
        ASSERT_EQ(bus.at(0x03), 0x00) << "round " << round;
    }
}

}  // namespace
