// The monitor driver against a recording bus: the start-up, the zone and
// mode registers, and the conversions of its raw readings.
#include "health/Emc2300.h"

#include "health/ZarnLm96000Reader.h"
#include "runtime/hw/I2cDevice.h"
#include "support/RecordingI2cBus.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The driver runs on a bus that keeps register values and records each transfer. Tests preset
// bus_.registers, call chip_, and compare the registers or transfers afterwards; setting
// bus_.answer makes accesses fail with a chosen word. bus_, device_ and chip_ are declared in that
// order because each is given the address of the one before.
class Emc2300Test : public ::testing::Test
{
protected:
    unsigned readsOf(uint32_t reg) const
    {
        unsigned count = 0;
        for (const RecordingI2cBus::Transfer& t : bus_.transfers) {
            count += t.isRead && t.registerAddress == reg ? 1u : 0u;
        }
        return count;
    }
    // Register and first data byte of each write, in the order they happened, so a comparison also
    // checks the sequence.
    std::vector<std::pair<uint32_t, uint8_t>> writes() const
    {
        std::vector<std::pair<uint32_t, uint8_t>> result;
        for (const RecordingI2cBus::Transfer& t : bus_.transfers) {
            if (!t.isRead) {
                result.emplace_back(t.registerAddress, t.data.at(0));
            }
        }
        return result;
    }

    RecordingI2cBus bus_;
    I2cDevice device_{&bus_, 0x5C, &Emc2300::i2cSettings};
    Emc2300 chip_{&device_};
};

using Writes = std::vector<std::pair<uint32_t, uint8_t>>;

// Register 0x40 never shows ready here. Init gives up with 1 after 100 reads, and the single write
// shows that monitoring was not started.
TEST_F(Emc2300Test, AChipThatNeverGetsReadyIsPolledAHundredTimes)
{
    ErrorCode result = chip_.init();
    EXPECT_EQ(result.getValue(), 1u);
    EXPECT_EQ(readsOf(0x40), 100u);
    EXPECT_EQ(writes(), (Writes{{0x7F, 0x90}}));
}

TEST_F(Emc2300Test, AReadyChipStartsMonitoringWithTheTachometerModes)
{
    // The ready bit is set from the start, so one read is enough. The write of 0x01 to the same
    // register then starts the monitoring, and the tachometer modes follow last.
    bus_.registers[0x40] = 0x04;
    EXPECT_FALSE(chip_.init().hasError());
    EXPECT_EQ(readsOf(0x40), 1u);
    EXPECT_EQ(writes(), (Writes{{0x7F, 0x90}, {0x40, 0x01}, {0x74, 0x15}}));
    for (const RecordingI2cBus::Transfer& t : bus_.transfers) {
        EXPECT_EQ(t.address, 0x5C);
        EXPECT_EQ(t.settings, &Emc2300::i2cSettings);
        EXPECT_EQ(t.lockDepth, 1);  // the whole start-up holds the bus
    }
}

TEST_F(Emc2300Test, FailedAccessesPushThreeOnTheBusWord)
{
    // Each access fails with the word 1. The driver shifts it up by four bits and adds its own 3,
    // giving 0x13, so both the cause and the layer can be read from the result.
    bus_.answer = [](const RecordingI2cBus::Transfer&) { return 1u; };
    EXPECT_EQ(chip_.init().getValue(), 0x13u);
    float volts = 0;
    EXPECT_EQ(chip_.getVoltage(Emc2300::vcc, &volts).getValue(), 0x13u);
    EXPECT_EQ(chip_.setPwmControlZone(Emc2300::fan1, 7).getValue(), 0x13u);
}

// The arguments are checked before the bus is used, so the transfer list stays empty. The two
// getters at the end return no error code and answer an invalid sensor with 4 and 0.
TEST_F(Emc2300Test, BadArgumentsAnswerTwoAndTransferNothing)
{
    float volts = 0;
    int degrees = 0;
    unsigned short count = 0;
    EXPECT_EQ(chip_.getVoltage(static_cast<Emc2300::Voltage>(5), &volts).getValue(), 2u);
    EXPECT_EQ(chip_.getTemperature(static_cast<Emc2300::TemperatureSensor>(3), &degrees).getValue(),
              2u);
    EXPECT_EQ(
        chip_.getTachometerReading(static_cast<Emc2300::TachometerSensor>(1), &count).getValue(),
        2u);
    EXPECT_EQ(chip_.setPwmControlZone(3u, 7).getValue(), 2u);
    EXPECT_EQ(chip_.setPwmManual(static_cast<Emc2300::Fan>(3), 0).getValue(), 2u);
    EXPECT_EQ(chip_.setTachometerMode(static_cast<Emc2300::TachometerSensor>(3), 1).getValue(), 2u);
    EXPECT_TRUE(bus_.transfers.empty());
    EXPECT_EQ(chip_.getTachometerMode(static_cast<Emc2300::TachometerSensor>(3)), 4);
    EXPECT_EQ(chip_.getTachometerAccuracy(static_cast<Emc2300::TachometerSensor>(3)), 0);
}

TEST_F(Emc2300Test, ManualZoneTakesTheOutputAndBackToAnAutomaticZone)
{
    // The zone is in the top three bits: 7 << 5 is 0xE0, and the low bits 0x02 are kept, giving
    // 0xE2. In 0x62 the manual zone clears bits 3 and 7, so 0xFF becomes 0x77; the automatic zone
    // sets them again.
    bus_.registers[0x5D] = 0x02;
    bus_.registers[0x62] = 0xFF;
    EXPECT_FALSE(chip_.setPwmControlZone(Emc2300::fan1, 7).hasError());
    EXPECT_EQ(bus_.registers[0x5D], 0xE2);
    for (uint32_t reg : {0x67u, 0x68u, 0x69u}) {
        EXPECT_EQ(bus_.registers[reg], 0x81) << reg;
    }
    EXPECT_EQ(bus_.registers[0x62], 0x77);

    EXPECT_FALSE(chip_.setPwmControlZone(1u, 0).hasError());
    EXPECT_EQ(bus_.registers[0x5D], 0x02);
    EXPECT_EQ(bus_.registers[0x62], 0xFF);
}

TEST_F(Emc2300Test, FrequencyAndDutyGoToTheOutputsRegisters)
{
    // The frequency replaces the low four bits: 0xA3 with 14 becomes 0xAE. The duty is written
    // unscaled.
    bus_.registers[0x61] = 0xA3;
    EXPECT_FALSE(chip_.setPwmFrequency(Emc2300::fan2, 14).hasError());
    EXPECT_EQ(bus_.registers[0x61], 0xAE);
    EXPECT_FALSE(chip_.setPwmManual(Emc2300::fan2, 200).hasError());
    EXPECT_EQ(bus_.registers[0x32], 200);
}

// Register 0x74 has two bits for each mode, tachometer 1 lowest, with 3 and 4 sharing bits 4 and
// 5. The driver's copy begins as 0x15, mode 1 in all three fields; mode 2 for tachometer 2 then
// turns it into 0x19.
TEST_F(Emc2300Test, TheFourthTachometersModeSharesTheThirdsField)
{
    EXPECT_FALSE(chip_.setTachometerMode(Emc2300::tachometer4, 1).hasError());
    EXPECT_EQ(writes(), (Writes{{0x74, 0x15}}));
    EXPECT_FALSE(chip_.setTachometerMode(Emc2300::tachometer2, 2).hasError());
    EXPECT_EQ(bus_.registers[0x74], 0x19);
    EXPECT_EQ(chip_.getTachometerMode(Emc2300::tachometer2), 2);
    // A refused write keeps the driver's copy.
    bus_.answer = [](const RecordingI2cBus::Transfer&) { return 3u; };
    // The copy changes after a successful write, so it still says 1 for tachometer 1, as the chip
    // does.
    EXPECT_TRUE(chip_.setTachometerMode(Emc2300::tachometer1, 0).hasError());
    EXPECT_EQ(chip_.getTachometerMode(Emc2300::tachometer1), 1);
}

TEST_F(Emc2300Test, TachometersReadLsbThenMsbAndKeepTheirAccuracyBits)
{
    // The low two bits of the low byte are the accuracy, 0x1B & 3 = 3, and they also stay in the
    // count. A tachometer that hasn't been read reports 0.
    bus_.registers[0x2C] = 0x1B;  // tachometer 3: 0x151B, accuracy 3
    bus_.registers[0x2D] = 0x15;
    unsigned short count = 0;
    EXPECT_FALSE(chip_.getTachometerReading(Emc2300::tachometer3, &count).hasError());
    EXPECT_EQ(count, 0x151B);
    ASSERT_EQ(bus_.transfers.size(), 2u);
    EXPECT_EQ(bus_.transfers[0].registerAddress, 0x2Cu);
    EXPECT_EQ(bus_.transfers[1].registerAddress, 0x2Du);
    EXPECT_EQ(chip_.getTachometerAccuracy(Emc2300::tachometer3), 3);
    EXPECT_EQ(chip_.getTachometerAccuracy(Emc2300::tachometer1), 0);
}

TEST_F(Emc2300Test, ReadingsConvertWithTheirScales)
{
    // Raw 192 stands for the nominal voltage of an input. vccp has a nominal 2.25 V, so 90 gives
    // 90 * 2.25 / 192 = 1.0546875.
    const struct
    {
        Emc2300::Voltage input;
        uint8_t reg;
        uint8_t raw;
        float volts;
    } cases[] = {
        {Emc2300::vccp, 0x21, 90, 1.0546875f}, {Emc2300::vcc, 0x22, 192, 3.3f},
        {Emc2300::input12V, 0x24, 192, 12.0f}, {Emc2300::input2V5, 0x20, 192, 2.5f},
        {Emc2300::input5V, 0x23, 192, 5.0f},
    };
    for (const auto& c : cases) {
        bus_.registers[c.reg] = c.raw;
        float volts = 0;
        EXPECT_FALSE(chip_.getVoltage(c.input, &volts).hasError());
        EXPECT_NEAR(volts, c.volts, 1e-5) << unsigned(c.reg);
    }
    // Temperatures are signed bytes: 0xE7 is 231 - 256 = -25. The value 0x80 is no temperature and
    // becomes INT_MIN, though the call itself succeeds.
    bus_.registers[0x25] = 0xE7;
    bus_.registers[0x26] = 0x80;
    int degrees = 0;
    EXPECT_FALSE(chip_.getTemperature(Emc2300::remote1, &degrees).hasError());
    EXPECT_EQ(degrees, -25);
    EXPECT_FALSE(chip_.getTemperature(Emc2300::local, &degrees).hasError());
    EXPECT_EQ(degrees, INT_MIN);

    bus_.registers[0x43] = 0x13;
    // Starts at 9 so that a call which leaves it unwritten is noticed. The result is 0 or 1, not
    // the masked value 0x10.
    unsigned char bit = 9;
    EXPECT_FALSE(chip_.getVidReading(0x0C, &bit).hasError());
    EXPECT_EQ(bit, 0);
    EXPECT_FALSE(chip_.getVidReading(0x10, &bit).hasError());
    EXPECT_EQ(bit, 1);
}

TEST(Emc2300Address, TheStrapsPickTheAddress)
{
    EXPECT_EQ(Emc2300::getAddress(true, true), 0x5C);
    EXPECT_EQ(Emc2300::getAddress(false, true), 0x5A);
    EXPECT_EQ(Emc2300::getAddress(false, false), 0x58);
}

// Adds the reader on top of the inherited bus and chip, which are built before it.
class ZarnLm96000ReaderTest : public Emc2300Test
{
protected:
    ZarnLm96000Reader reader_{chip_};
};

TEST_F(ZarnLm96000ReaderTest, ReadsOnlyWhatItMeasuresAndKeepsOldValuesOfFailedItems)
{
    bus_.registers[0x43] = 0x13;
    // Half of 192, so the 12 V input reads 6.0. The tachometer bytes below make 0x1518 = 5400,
    // which is 2000 revolutions per minute.
    bus_.registers[0x24] = 96;
    bus_.registers[0x28] = 0x18;  // 5400
    bus_.registers[0x29] = 0x15;
    bus_.registers[0x2A] = 0xFF;  // a stalled fan
    bus_.registers[0x2B] = 0xFF;
    reader_.setMeasureVoltage12V(true);
    reader_.setMeasureTachometer1(true);
    reader_.setMeasureTachometer2(true);
    reader_.setMeasureVid(true);
    reader_.readValues();
    // 12 V, two tachometers and VID: one, four and one reads.
    EXPECT_EQ(bus_.transfers.size(), 6u);

    float value = 0;
    EXPECT_TRUE(reader_.getVoltage12V(value));
    EXPECT_FLOAT_EQ(value, 6.0f);
    EXPECT_TRUE(reader_.getTachometer1(value));
    EXPECT_FLOAT_EQ(value, 2000.0f);
    // The stalled fan was read, but its count 0xFFFF gives no valid value. The next two items are
    // false because they were not set to be measured.
    EXPECT_FALSE(reader_.getTachometer2(value));
    EXPECT_FALSE(reader_.getVoltageVccp(value));
    EXPECT_FALSE(reader_.getTemperatureRemote1(value));
    bool bit = false;
    // The bits of 0x13 from the lowest up: 1, 1, 0, 0, 1. The getters below are listed in the same
    // order.
    const bool expected[] = {true, true, false, false, true};
    bool (ZarnLm96000Reader::*vid[])(bool&) const = {
        &ZarnLm96000Reader::getVid0, &ZarnLm96000Reader::getVid1, &ZarnLm96000Reader::getVid2,
        &ZarnLm96000Reader::getVid3, &ZarnLm96000Reader::getVid4};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_TRUE((reader_.*vid[i])(bit));
        EXPECT_EQ(bit, expected[i]) << i;
    }

    bus_.answer = [](const RecordingI2cBus::Transfer&) { return 1u; };
    reader_.readValues();
    // The getter reports the failure but still fills in the last good value, 6.0; the variable
    // held another reading before.
    EXPECT_FALSE(reader_.getVoltage12V(value));
    EXPECT_FLOAT_EQ(value, 6.0f);
    EXPECT_FALSE(reader_.getVid4(bit));
    EXPECT_TRUE(bit);
}

TEST(ZarnLm96000ReaderRpm, CountsBecomeRevolutionsPerMinute)
{
    // The speed is 10800000 divided by the count, so a larger count means a slower fan.
    EXPECT_FLOAT_EQ(ZarnLm96000Reader::calculateRPM(5400), 2000.0f);
    EXPECT_FLOAT_EQ(ZarnLm96000Reader::calculateRPM(1), 10800000.0f);
}

}  // namespace
