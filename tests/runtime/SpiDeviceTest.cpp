/*
 * Runs every row of a table of SpiDevice calls against a RecordingSpiBus and compares the recorded
 * transactions with the shape the row expects. Each row holds a small function that makes one
 * call, so the loop can treat all forms alike. A second test checks that the bus's result comes
 * back to the caller and that lock and unlock reach the bus.
 */
#include "runtime/hw/SpiDevice.h"

#include "support/RecordingSpiBus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The first test compares this object's address with what the bus received, so the device has to
// pass on the pointer itself and not a copy.
const SpiBus::CommonSettings kSpiSettings = {nullptr, 2500000, 1};

TEST(SpiDevice, EveryFormIsOneMessageOfTheExpectedShape)
{
    uint8_t tx[4] = {1, 2, 3, 4};
    uint8_t rx[4] = {};
    const uint8_t command[2] = {0x80, 0x01};
    struct Case
    {
        const char* name;
        // One signature serves all rows, so that lambdas without captures convert to it; a row
        // leaves the parameters it does not use unnamed.
        ErrorCode (*run)(SpiDevice&, uint8_t*, uint8_t*, const uint8_t*);
        // per transaction: has tx, has rx, bits, fill flag
        std::vector<std::vector<int>> shape;
    } cases[] = {
        {"exchange",
         [](SpiDevice& d, uint8_t* t, uint8_t* r, const uint8_t*) { return d.exchange(t, r, 4); },
         {{1, 1, 8, 0}}},
        {"read",
         [](SpiDevice& d, uint8_t*, uint8_t* r, const uint8_t*) { return d.read(r, 4); },
         {{0, 1, 8, 0}}},
        {"write",
         [](SpiDevice& d, uint8_t* t, uint8_t*, const uint8_t*) { return d.write(t, 4); },
         {{1, 0, 8, 0}}},
        {"fill",
         [](SpiDevice& d, uint8_t*, uint8_t*, const uint8_t*) { return d.fill(0xFF, 4); },
         {{1, 0, 8, 2}}},
        {"exchange16bit",
         [](SpiDevice& d, uint8_t* t, uint8_t* r, const uint8_t*) {
             // The 16-bit forms are expected to record the same length that was passed in, 4, just
             // as the 8-bit forms do.
             return d.exchange16bit(t, r, 4);
         },
         {{1, 1, 16, 0}}},
        {"read16bit",
         [](SpiDevice& d, uint8_t*, uint8_t* r, const uint8_t*) { return d.read16bit(r, 4); },
         {{0, 1, 16, 0}}},
        {"write16bit",
         [](SpiDevice& d, uint8_t* t, uint8_t*, const uint8_t*) { return d.write16bit(t, 4); },
         {{1, 0, 16, 0}}},
        {"fill16bit",
         [](SpiDevice& d, uint8_t*, uint8_t*, const uint8_t*) { return d.fill16bit(0xFFFF, 4); },
         {{1, 0, 16, 2}}},
        {"readWithCommand",
         [](SpiDevice& d, uint8_t*, uint8_t* r, const uint8_t* c) {
             // Command and data must travel as two transactions of one message, the command first.
             return d.readWithCommand(c, 2, r, 4);
         },
         {{1, 0, 8, 0}, {0, 1, 8, 0}}},
        {"writeWithCommand",
         [](SpiDevice& d, uint8_t* t, uint8_t*, const uint8_t* c) {
             return d.writeWithCommand(c, 2, t, 4);
         },
         {{1, 0, 8, 0}, {1, 0, 8, 0}}},
        {"fillWithCommand",
         [](SpiDevice& d, uint8_t*, uint8_t*, const uint8_t* c) {
             return d.fillWithCommand(c, 2, 0, 4);
         },
         {{1, 0, 8, 0}, {1, 0, 8, 2}}},
        {"readWithCommand16bit",
         [](SpiDevice& d, uint8_t*, uint8_t* r, const uint8_t* c) {
             // Only the data part is 16 bits wide; the command stays at 8.
             return d.readWithCommand16bit(c, 2, r, 4);
         },
         {{1, 0, 8, 0}, {0, 1, 16, 0}}},
        {"writeWithCommand16bit",
         [](SpiDevice& d, uint8_t* t, uint8_t*, const uint8_t* c) {
             return d.writeWithCommand16bit(c, 2, t, 4);
         },
         {{1, 0, 8, 0}, {1, 0, 16, 0}}},
        {"fillWithCommand16bit",
         [](SpiDevice& d, uint8_t*, uint8_t*, const uint8_t* c) {
             return d.fillWithCommand16bit(c, 2, 0, 4);
         },
         {{1, 0, 8, 0}, {1, 0, 16, 2}}},
    };
    for (const Case& c : cases) {
        // A new bus for each row, so that the message count below covers this row's call alone.
        RecordingSpiBus bus;
        SpiDevice device(&bus, &kSpiSettings);
        EXPECT_FALSE(c.run(device, tx, rx, command).hasError()) << c.name;
        ASSERT_EQ(bus.messages.size(), 1u) << c.name;
        const auto& message = bus.messages[0];
        // An assertion that ends the test, because the loop below uses the message's index on the
        // row's shape as well.
        ASSERT_EQ(message.size(), c.shape.size()) << c.name;
        EXPECT_EQ(bus.lastSettings, &kSpiSettings);
        for (size_t i = 0; i < message.size(); ++i) {
            const SpiBus::Transaction& t = message[i];
            EXPECT_EQ(t.txBuffer != nullptr, c.shape[i][0] == 1) << c.name << " " << i;
            EXPECT_EQ(t.rxBuffer != nullptr, c.shape[i][1] == 1) << c.name << " " << i;
            EXPECT_EQ(t.bitsPerWord, c.shape[i][2]) << c.name << " " << i;
            EXPECT_EQ(t.flags, c.shape[i][3]) << c.name << " " << i;
            EXPECT_EQ(t.speed, 2500000u) << c.name;  // given explicitly, not 0
            // Only the first of two transactions is the 2-byte command; a lone transaction or the
            // second one carries the 4 of data.
            EXPECT_EQ(t.length, i == 0 && message.size() == 2 ? 2u : 4u) << c.name;
        }
    }
}

TEST(SpiDevice, BusResultAndLockPassThrough)
{
    RecordingSpiBus bus;
    // Differs from the length of 1 asked for below, so a returned 2 can only have come from the
    // bus.
    bus.result = 2;
    SpiDevice device(&bus, &kSpiSettings);
    uint8_t byte = 0;
    EXPECT_EQ(device.exchange(nullptr, &byte, 1).getValue(), 2u);
    device.lock();
    EXPECT_EQ(bus.depth, 1);
    device.unlock();
    EXPECT_EQ(bus.depth, 0);
}

}  // namespace
