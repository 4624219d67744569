/*
 * Checks that a device adds its address and settings to register transfers and keeps the bus
 * locked across compound operations. The recording bus keeps a register map and logs each transfer
 * with the lock depth at that moment, while an answer function can make chosen transfers fail. A
 * final depth of 0 shows that the lock was released, after errors too.
 */
#include "runtime/hw/I2cDevice.h"

#include "support/RecordingI2cBus.h"

#include <gtest/gtest.h>

namespace {

const I2cBus::Settings kSettings = {0, 1000, 400000, 1};

TEST(I2cDevice, TransfersUseTheDevicesAddressAndSettings)
{
    RecordingI2cBus bus;
    I2cDevice device(&bus, 0x41, &kSettings);
    // The lowest bit is dropped, so 0x41 becomes 0x40; in an 8-bit I2C address that bit carries
    // the transfer direction.
    EXPECT_EQ(device.getAddress(), 0x40);
    bus.registers[0x07] = 0x99;
    uint8_t value = 0;
    EXPECT_FALSE(device.readRegister(0x07, &value).hasError());
    EXPECT_EQ(value, 0x99);
    EXPECT_FALSE(device.writeRegister(0x08, 0x55).hasError());
    ASSERT_EQ(bus.transfers.size(), 2u);
    EXPECT_EQ(bus.transfers[0].address, 0x40);
    // Compares pointers: the device hands on the caller's settings object itself, so it must stay
    // alive while the device is in use.
    EXPECT_EQ(bus.transfers[0].settings, &kSettings);
    EXPECT_EQ(bus.transfers[1].length, 1u);
    EXPECT_EQ(bus.registers[0x08], 0x55);
}

TEST(I2cDevice, ReadModifyWriteHoldsTheBusAndComputesTheNewValue)
{
    struct Case
    {
        const char* name;
        ErrorCode (*operation)(I2cDevice&);
        // Result from a starting value of 0x3C. modifyBits replaces just the masked bits: (0x3C &
        // 0xF0) | (0xA5 & 0x0F) = 0x35. setBits gives 0x3C | 0x81 = 0xBD and clearBits 0x3C &
        // ~0x0C = 0x30.
        uint8_t expected;
    } cases[] = {
        {"modifyBits", [](I2cDevice& d) { return d.modifyBits(0x10, 0x0F, 0xA5); }, 0x35},
        {"setBits", [](I2cDevice& d) { return d.setBits(0x10, 0x81); }, 0xBD},
        {"clearBits", [](I2cDevice& d) { return d.clearBits(0x10, 0x0C); }, 0x30},
    };
    for (const Case& c : cases) {
        RecordingI2cBus bus;
        I2cDevice device(&bus, 0x40, &kSettings);
        bus.registers[0x10] = 0x3C;
        EXPECT_FALSE(c.operation(device).hasError()) << c.name;
        ASSERT_EQ(bus.transfers.size(), 2u) << c.name;
        EXPECT_TRUE(bus.transfers[0].isRead);
        EXPECT_EQ(bus.transfers[1].data, std::vector<uint8_t>{c.expected}) << c.name;
        // Both transfers ran with the bus held by the device.
        EXPECT_EQ(bus.transfers[0].lockDepth, 1);
        EXPECT_EQ(bus.transfers[1].lockDepth, 1);
        EXPECT_EQ(bus.depth, 0);
    }
}

TEST(I2cDevice, FailedReadWritesNothing)
{
    RecordingI2cBus bus;
    // Reads fail with 2 while writes would succeed, so a write attempted after the failed read
    // would show as a second transfer.
    bus.answer = [](const RecordingI2cBus::Transfer& t) { return t.isRead ? 2u : 0u; };
    I2cDevice device(&bus, 0x40, &kSettings);
    EXPECT_EQ(device.modifyBits(0x10, 0xFF, 0x01).getValue(), 2u);
    EXPECT_EQ(bus.transfers.size(), 1u);
    EXPECT_EQ(bus.depth, 0);
}

TEST(I2cDevice, BurstStopsAtTheFirstFailure)
{
    RecordingI2cBus bus;
    bus.answer = [](const RecordingI2cBus::Transfer& t) {
        return t.registerAddress == 2 ? 1u : 0u;
    };
    I2cDevice device(&bus, 0x40, &kSettings);
    I2cDevice::I2cRegisterTransfer burst[3] = {{1, 0x11}, {2, 0x22}, {3, 0x33}};
    EXPECT_EQ(device.writeRegisterBurst(burst, 3).getValue(), 1u);
    ASSERT_EQ(bus.transfers.size(), 2u);
    // Register 3 was never written because the failure at register 2 ended the burst.
    EXPECT_EQ(bus.registers.count(3), 0u);
    EXPECT_EQ(bus.transfers[0].lockDepth, 1);

    bus.transfers.clear();
    bus.registers[3] = 0x77;
    // Zeroed so that a read reaching register 3 would show up as 0x77 in this entry.
    burst[2].value = 0;
    EXPECT_EQ(device.readRegisterBurst(burst, 3).getValue(), 1u);
    EXPECT_EQ(burst[2].value, 0);
    // An empty burst is a success.
    EXPECT_FALSE(device.readRegisterBurst(burst, 0).hasError());
    EXPECT_EQ(bus.depth, 0);
}

}  // namespace
