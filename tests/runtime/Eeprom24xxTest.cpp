/*
 * Drives the EEPROM driver against a recording bus that plays the chip, then inspects the recorded
 * transfers. A request is checked against the chip size, cut into pieces at page boundaries, and
 * sent with a chip address that can carry high offset bits. After each written page the driver
 * polls with empty writes until the chip acknowledges or the write-cycle time is over. The bus
 * lock is held from a page's write through its polling, and must be back at depth 0 after success
 * and failure alike.
 */
#include "runtime/hw/Eeprom24xx.h"

#include "support/RecordingI2cBus.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using Transfer = RecordingI2cBus::Transfer;

// A chip that stays busy for `busyPolls` polls after each page write.
struct EepromChipFixture : public ::testing::Test
{
    void SetUp() override
    {
        // A write of length 0 is a poll, answered with 1 while the chip is busy. A write with data
        // restarts the busy count, and reads succeed at once, even while the count is running.
        bus.answer = [this](const Transfer& t) -> unsigned {
            if (!t.isRead && t.length == 0) {
                ++polls;
                if (busy > 0) {
                    --busy;
                    return 1;
                }
                return 0;
            }
            if (!t.isRead) {
                busy = busyPolls;
            }
            return 0;
        };
    }

    RecordingI2cBus bus;
    // With 2, a page write is followed by three polls: two refused and one acknowledged. A test
    // can raise it before writing.
    int busyPolls = 2;
    int busy = 0;
    int polls = 0;
};

using Eeprom24xxTest = EepromChipFixture;

// The size in bytes is the type number times 128, as in 512 * 128 = 65536. Type 1025 is the
// exception with 131072 bytes, while 1024 and 3 are unknown and get size and page 0.
TEST_F(Eeprom24xxTest, TypeTableGivesSizePageAndAddressWidth)
{
    struct Case
    {
        unsigned type;
        uint32_t size;
        uint8_t page;
        uint8_t addressBytes;
    } cases[] = {
        {1, 128, 8, 1},         {2, 256, 8, 1},         {4, 512, 16, 1},     {8, 1024, 16, 1},
        {32, 4096, 32, 2},      {128, 16384, 64, 2},    {256, 32768, 64, 2}, {512, 65536, 128, 2},
        {1025, 131072, 128, 2}, {2048, 262144, 128, 2}, {1024, 0, 0, 2},     {3, 0, 0, 2},
    };
    for (const Case& c : cases) {
        Eeprom24xx eeprom(&bus, 0xA0, static_cast<Eeprom24xx::EepromType_t>(c.type), 0);
        EXPECT_EQ(eeprom.getSize(), c.size) << c.type;
        EXPECT_EQ(eeprom.getPageSize(), c.page) << c.type;
        bus.transfers.clear();
        uint8_t byte = 0;
        // An unknown type has no readable byte, so it is read with length 0, which succeeds
        // without a transfer.
        EXPECT_FALSE(eeprom.read(0, &byte, c.size == 0 ? 0 : 1).hasError()) << c.type;
        if (c.size != 0) {
            ASSERT_EQ(bus.transfers.size(), 1u);
            EXPECT_EQ(bus.transfers[0].settings->registerAddressSize, c.addressBytes) << c.type;
            EXPECT_EQ(bus.transfers[0].settings->timeout, 1000);
            EXPECT_EQ(bus.transfers[0].settings->speed, 400000u);
            EXPECT_EQ(bus.transfers[0].settings->flags, 0);
        }
    }
    // A speed of 0 gave 400000 in the cases above; a nonzero speed is passed on to the bus
    // unchanged.
    Eeprom24xx fast(&bus, 0xA0, Eeprom24xx::type24xx512, 100000);
    bus.transfers.clear();
    uint8_t byte = 0;
    EXPECT_FALSE(fast.read(0, &byte, 1).hasError());
    EXPECT_EQ(bus.transfers.at(0).settings->speed, 100000u);
}

// Offset bits that do not fit the register address move into the chip address, above its lowest
// bit. For type 8, 0x2FF >> 8 is 2, shifted left by one gives 4, so 0xA0 becomes 0xA4. Type 2048
// does the same from bit 16: 0x30000 gives 3, then 6, so 0xA6. Type 1025 puts bit 16 at 0x08
// instead, giving 0xA8. The lowest bit of the base is cleared, so 0xA1 becomes 0xA0.
TEST_F(Eeprom24xxTest, ChipAddressTakesTheBlockSelectBitsFromTheOffset)
{
    struct Case
    {
        unsigned type;
        uint8_t base;
        uint32_t offset;
        uint8_t chip;
    } cases[] = {
        {8, 0xA0, 0x2FF, 0xA4},
        {8, 0xA0, 0x1FF, 0xA2},
        {4, 0xA0, 0x100, 0xA2},
        {1025, 0xA0, 0x10000, 0xA8},
        {1025, 0xA0, 0xFFFF, 0xA0},
        {2048, 0xA0, 0x30000, 0xA6},
        {512, 0xA4, 0xFFFF, 0xA4},
        {512, 0xA1, 0, 0xA0},
        // The chip's own pin bits stay as the base gives them.
        {2, 0xA2, 0x10, 0xA2},
        {8, 0xA8, 0x100, 0xAA},
    };
    for (const Case& c : cases) {
        Eeprom24xx eeprom(&bus, c.base, static_cast<Eeprom24xx::EepromType_t>(c.type), 0);
        EXPECT_EQ(eeprom.chipAddress(c.offset), c.chip)
            << c.type << " " << std::hex << int(c.base) << " " << c.offset;
    }

    Eeprom24xx small(&bus, 0xA0, Eeprom24xx::type24xx08, 0);
    uint8_t byte = 0;
    EXPECT_FALSE(small.read(0x2FF, &byte, 1).hasError());
    ASSERT_EQ(bus.transfers.size(), 1u);
    EXPECT_EQ(bus.transfers[0].address, 0xA4);
    // The full offset goes to the bus, which sends its low byte 0xFF.
    EXPECT_EQ(bus.transfers[0].registerAddress, 0x2FFu);
}

// Pages are 128 bytes, so a write at 124 has room for 128 - 124 = 4 bytes and the other 6 start a
// new page at 128. Sending all ten in one transfer would cross the page boundary.
TEST_F(Eeprom24xxTest, WriteIsSplitAtPagesEachFollowedByPolling)
{
    Eeprom24xx eeprom(&bus, 0xA0, Eeprom24xx::type24xx512, 0);
    const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_FALSE(eeprom.write(124, data, 10).hasError());

    const auto& t = bus.transfers;
    // data 4 @124, two busy polls and one acknowledged, data 6 @128, three polls
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0].registerAddress, 124u);
    EXPECT_EQ(t[0].data, std::vector<uint8_t>({0, 1, 2, 3}));
    // Polls use the register address of the page just written.
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(t[i].length, 0u);
        EXPECT_EQ(t[i].registerAddress, 124u);
    }
    EXPECT_EQ(t[4].registerAddress, 128u);
    EXPECT_EQ(t[4].data, std::vector<uint8_t>({4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(t[7].length, 0u);
    // The bus is held from each page's write to the end of its polling.
    for (const Transfer& transfer : t) {
        EXPECT_GE(transfer.lockDepth, 1);
    }
    EXPECT_EQ(bus.depth, 0);
}

// The 128-byte page would hold all 40 bytes, but fill() works in pieces of at most 16, so they go
// out as 16, 16 and 8.
TEST_F(Eeprom24xxTest, FillWritesAtMostSixteenBytesPerCycle)
{
    Eeprom24xx eeprom(&bus, 0xA0, Eeprom24xx::type24xx512, 0);
    EXPECT_FALSE(eeprom.fill(0, 0xEE, 40).hasError());
    const auto writes = bus.dataTransfers();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].data, std::vector<uint8_t>(16, 0xEE));
    EXPECT_EQ(writes[1].registerAddress, 16u);
    EXPECT_EQ(writes[2].registerAddress, 32u);
    EXPECT_EQ(writes[2].length, 8u);
}

// Reads are cut at page boundaries too: 300 bytes from offset 0 become 128, 128 and 44.
TEST_F(Eeprom24xxTest, ReadIsSplitAtPages)
{
    Eeprom24xx eeprom(&bus, 0xA0, Eeprom24xx::type24xx512, 0);
    std::vector<uint8_t> data(300);
    EXPECT_FALSE(eeprom.read(0, data.data(), 300).hasError());
    const auto& t = bus.transfers;
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].length, 128u);
    EXPECT_EQ(t[1].registerAddress, 128u);
    EXPECT_EQ(t[1].length, 128u);
    EXPECT_EQ(t[2].registerAddress, 256u);
    EXPECT_EQ(t[2].length, 44u);
    EXPECT_EQ(t[0].lockDepth, 1);
}

// Read, write and fill share one range rule: a length of 0 succeeds at any offset, and a request
// that does not fit is refused with code 1 before a byte is sent. In 32 bits 0xFFFFFFFF + 2 wraps
// to 1, which would pass a plain comparison of the sum with the size.
TEST_F(Eeprom24xxTest, RangeIsCheckedBeforeAnyTraffic)
{
    Eeprom24xx eeprom(&bus, 0xA0, Eeprom24xx::type24xx512, 0);
    std::vector<uint8_t> data(300);
    struct Case
    {
        uint32_t offset;
        uint32_t length;
        unsigned code;
    } cases[] = {
        {65536 - 4, 4, 0},   // ends exactly at the end
        {65536 - 4, 5, 1},   // one byte more
        {65536, 1, 1},       // starts past the end
        {70000, 0, 0},       // nothing to do
        {65500, 200, 1},     // straddles the end: refused whole
        {0xFFFFFFFF, 2, 1},  // the sum would wrap
    };
    for (const Case& c : cases) {
        bus.transfers.clear();
        EXPECT_EQ(eeprom.read(c.offset, data.data(), c.length).getValue(), c.code) << c.offset;
        EXPECT_EQ(eeprom.write(c.offset, data.data(), c.length).getValue(), c.code) << c.offset;
        EXPECT_EQ(eeprom.fill(c.offset, 0, c.length).getValue(), c.code) << c.offset;
        // Refused and empty requests must both leave the bus untouched.
        if (c.code != 0 || c.length == 0) {
            EXPECT_TRUE(bus.transfers.empty()) << c.offset;
        }
    }
}

// The page size of an unknown type is 0, so the range check has to refuse the request before the
// length is split into pages. Its size is 0 as well, so any nonzero length is out of range.
TEST_F(Eeprom24xxTest, UnknownTypeIsOutOfRangeNotADivisionByZero)
{
    Eeprom24xx unknown(&bus, 0xA0, static_cast<Eeprom24xx::EepromType_t>(1024), 0);
    uint8_t data[4] = {};
    EXPECT_EQ(unknown.read(0, data, 4).getValue(), 1u);
    EXPECT_EQ(unknown.write(0, data, 4).getValue(), 1u);
    EXPECT_EQ(unknown.fill(0, 0, 4).getValue(), 1u);
    EXPECT_FALSE(unknown.read(0, data, 0).hasError());
    EXPECT_TRUE(bus.transfers.empty());
}

// The driver pushes its own code 2 onto the bus error: bus code 1 moves up four bits and becomes
// 0x12, and bus code 2 becomes 0x22.
TEST_F(Eeprom24xxTest, BusFailuresComeBackWithTwoOnTop)
{
    Eeprom24xx eeprom(&bus, 0xA0, Eeprom24xx::type24xx512, 0);
    // Data transfers fail while polls would succeed, so a driver that went on polling would show
    // up in the transfer count.
    bus.answer = [](const Transfer& t) { return t.length > 0 ? 1u : 0u; };
    uint8_t data[4] = {};
    EXPECT_EQ(eeprom.write(0, data, 4).getValue(), 0x12u);
    EXPECT_EQ(bus.transfers.size(), 1u);  // no polling after a failed page
    bus.answer = [](const Transfer&) { return 2u; };
    EXPECT_EQ(eeprom.read(0, data, 4).getValue(), 0x22u);
    EXPECT_EQ(bus.depth, 0);
}

// The busy count is too large to run out, so the time limit has to end the polling. The timeout is
// reported like a bus failure, as 0x12, and more than one poll shows that the driver kept retrying
// until then.
TEST_F(Eeprom24xxTest, ChipThatNeverFinishesFailsAfterTheWriteCycleTime)
{
    Eeprom24xx eeprom(&bus, 0xA0, Eeprom24xx::type24xx512, 0);
    busyPolls = 1 << 30;
    uint8_t data[4] = {};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(eeprom.write(0, data, 4).getValue(), 0x12u);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(20));
    // Only a wait that never ends: a busy machine may return late.
    EXPECT_LT(elapsed, kWaitTimeout);
    EXPECT_GT(polls, 1);
    EXPECT_EQ(bus.depth, 0);
}

TEST_F(Eeprom24xxTest, ChipReadyRightAtTheDeadlineSucceeds)
{
    Eeprom24xx eeprom(&bus, 0xA0, Eeprom24xx::type24xx512, 0);
    // Busy for the whole write-cycle time after the page, then ready: only the
    // attempt made once the deadline has passed is acknowledged.
    std::chrono::steady_clock::time_point written;
    // The chip refuses polls for 20 milliseconds counted from the page write. A driver that gave
    // up as soon as its time was over, without one last attempt, would report a finished write as
    // failed.
    bus.answer = [&written](const Transfer& t) -> unsigned {
        const auto now = std::chrono::steady_clock::now();
        if (t.length > 0) {
            written = now;
            return 0;
        }
        return now - written <= std::chrono::milliseconds(20) ? 1u : 0u;
    };
    uint8_t data[1] = {};
    EXPECT_FALSE(eeprom.write(0, data, 1).hasError());
}

}  // namespace
