/*
 * Checks the driver's register traffic on a recorded chip whose registers lie in pages, with
 * register 0xFF choosing the page. An entry such as "W 00:FF=08" gives the page the chip stood on,
 * the register and the value written. The driver remembers the selected page to spare writes, so
 * several tests check that this memory stays true after a failed selection or a debug write over
 * the page register. Failures come from failing, the number of accesses to refuse.
 */
#include "routing/M21148Driver.h"

#include "PagedRegisterAccess.h"
#include "objecttree/RecordingLog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

class M21148DriverTest : public ::testing::Test
{
protected:
    Lines messages() const
    {
        Lines texts;
        for (const RecordingLog::Entry& entry : log_.entries()) {
            texts.push_back(entry.tag + " " + std::to_string(entry.code) + " " + entry.text);
        }
        return texts;
    }

    PagedRegisterAccess chip_;
    RecordingLog log_;
    M21148Driver driver_{&chip_, &log_};
};

// The chip code only causes a message; start-up goes on and succeeds. No page is selected, as a
// fresh driver takes the chip to be on page 0.
TEST_F(M21148DriverTest, StartUpProgramsPageZeroAlsoWithAnUnknownChipCode)
{
    chip_.registers[0][0x01] = 0x0B;
    chip_.registers[0][0x03] = 0x07;
    chip_.registers[0][0x10] = 0x3D;
    ASSERT_FALSE(driver_.initM21148Driver().hasError());
    EXPECT_EQ(messages(), (Lines{"HW 1 M21148: invalid M21148 chip code"}));
    EXPECT_EQ(chip_.registers[0][0x0F], 0x10);
    // 0x98 goes into bits 7-3: (0x07 & ~0xF8) | 0x98 = 0x9F.
    EXPECT_EQ(chip_.registers[0][0x03], 0x9F);  // bits 2-0 kept
    EXPECT_EQ(chip_.registers[0][0x10], 0xBF);  // bits 7, 6, 1 = 1, 0, 1
    EXPECT_EQ(chip_.accessesOf("W").back(), "W 00:0F=10");
    EXPECT_TRUE(chip_.accessesOf("W 00:FF").empty());
}

// Each count places the failure inside one step, so a change in how many accesses a step makes
// shifts the rows after it.
TEST_F(M21148DriverTest, AFailingStartUpStepEndsTheSequenceWithItsMessage)
{
    struct Case
    {
        unsigned int failAfter;  // accesses that succeed first
        const char* message;
    };
    const Case cases[] = {
        {0, "HW 1 M21148: Cannot read chip code register"},
        {1, "HW 3 M21148: Cannot modify general config register"},
        {5, "HW 8 M21148: Cannot modify LOS config register"},
        {9, "HW 16 M21148: Cannot modify temperature monitoring register"},
        {13, "HW 15 M21148: Cannot disable HW redundancy"},
    };
    for (const Case& c : cases) {
        PagedRegisterAccess access;
        RecordingLog caseLog;
        M21148Driver fresh(&access, &caseLog);
        access.failAfter = c.failAfter;
        access.failing = 1;
        EXPECT_TRUE(fresh.initM21148Driver().hasError()) << c.message;
        ASSERT_EQ(caseLog.entries().size(), 1u) << c.message;
        const RecordingLog::Entry entry = caseLog.entries()[0];
        EXPECT_EQ(entry.tag + " " + std::to_string(entry.code) + " " + entry.text, c.message);
        // Nothing after the failing access.
        EXPECT_EQ(access.accesses.size(), c.failAfter + 1);
    }
}

// The second call finds page 8 selected and writes no page; forcePage writes it regardless. Bits
// 7-6 are 11 for an enabled receiver and 01 for a disabled one.
TEST_F(M21148DriverTest, APageIsSelectedOnlyWhenItChanges)
{
    ASSERT_FALSE(driver_.setReceiverEnabled(4, true).hasError());
    ASSERT_FALSE(driver_.setReceiverEnabled(5, false).hasError());
    EXPECT_EQ(chip_.accessesOf("W 00:FF"), (Lines{"W 00:FF=08"}));
    EXPECT_EQ(chip_.registers[8][4] & 0xC0, 0xC0);
    EXPECT_EQ(chip_.registers[8][5] & 0xC0, 0x40);
    ASSERT_FALSE(driver_.forcePage(8).hasError());
    EXPECT_EQ(chip_.accessesOf("W 08:FF"), (Lines{"W 08:FF=08"}));
}

// The input lane comes before the output lane: 46 = 0x2E goes into register 23 = 0x17. Had the
// driver noted page 3 as selected, the second call would have written 0x17 on page 0.
TEST_F(M21148DriverTest, AFailedPageWriteIsWrittenAgainOnTheNextAccess)
{
    chip_.failing = 1;
    EXPECT_TRUE(driver_.setCrosspoint(0, 46, 23).hasError());
    EXPECT_EQ(messages(), (Lines{"HW 3 M21148: Cannot select page"}));
    // The chip is still on page 0: the next access must select page 3 first.
    ASSERT_FALSE(driver_.setCrosspoint(0, 46, 23).hasError());
    EXPECT_EQ(chip_.accessesOf("W"), (Lines{"W 00:FF=03", "W 00:FF=03", "W 03:17=2E"}));
    EXPECT_TRUE(chip_.registers[0].count(0x17) == 0);
}

// The chip is then on a page not known: a register access there would
// reach another register (the strobe 0x55 into a crosspoint register).
TEST_F(M21148DriverTest, AFailedPageSelectionEndsTheOperationBeforeItsAccess)
{
    unsigned short word = 0;
    unsigned long long los = 0;
    unsigned char data[1] = {0x55};
    const struct
    {
        const char* name;
        // True when the operation reports failure: an error, or a count of 0 from the debug calls.
        std::function<bool(M21148Driver&)> fails;
    } cases[] = {
        {"standby", [](M21148Driver& d) { return d.setStandby().hasError(); }},
        {"wake-up", [](M21148Driver& d) { return d.setWakeUp().hasError(); }},
        {"temperature", [&](M21148Driver& d) { return d.readTemperature(&word).hasError(); }},
        {"LOS", [&](M21148Driver& d) { return d.getLos(&los).hasError(); }},
        {"strobe", [](M21148Driver& d) { return d.updateCrosspoint(0).hasError(); }},
        {"debug read",
         [&](M21148Driver& d) { return d.DebugProtocol__Read(0u, 0u, 0u, 0x04u, 1, data) == 0; }},
        {"debug write",
         [&](M21148Driver& d) { return d.DebugProtocol__Write(0u, 0u, 0u, 0x04u, 1, data) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PagedRegisterAccess access;
        RecordingLog caseLog;
        M21148Driver driver(&access, &caseLog);
        // Each operation above begins on page 0. Coming from page 8 it must select first, so the
        // single refused access is that selection.
        ASSERT_FALSE(driver.setReceiverEnabled(4, true).hasError());  // now on page 8
        const size_t before = access.accesses.size();
        access.failing = 1;
        EXPECT_TRUE(c.fails(driver));
        EXPECT_EQ(Lines(access.accesses.begin() + static_cast<long>(before), access.accesses.end()),
                  (Lines{"W 08:FF=00"}));
        ASSERT_EQ(caseLog.entries().size(), 1u);
        EXPECT_EQ(caseLog.entries()[0].text, "M21148: Cannot select page");
        // The next operation selects the page again and goes through.
        EXPECT_FALSE(c.fails(driver));
    }
}

// Lanes run from 0 to 47, and the second argument of setInputEqu stays below 16. A value out of
// range gives error 2 before the chip is touched, and nothing is logged.
TEST_F(M21148DriverTest, ArgumentsOutOfRangeAreRefusedWithoutAnAccess)
{
    EXPECT_EQ(driver_.setCrosspoint(0, 48, 5).getLastError(), 2u);
    EXPECT_EQ(driver_.setCrosspoint(0, 5, 48).getLastError(), 2u);
    EXPECT_EQ(driver_.setReceiverEnabled(48, true).getLastError(), 2u);
    EXPECT_EQ(driver_.setTransmitterEnabled(48, true).getLastError(), 2u);
    EXPECT_EQ(driver_.setInputEqu(48, 8).getLastError(), 2u);
    EXPECT_EQ(driver_.setInputEqu(0, 16).getLastError(), 2u);
    EXPECT_EQ(driver_.setOutputSwing(48, 2, true).getLastError(), 2u);
    EXPECT_EQ(driver_.setOutputBuffer(48, {0, false}).getLastError(), 2u);
    EXPECT_TRUE(chip_.accesses.empty());
    EXPECT_TRUE(log_.entries().empty());
}

// The first argument picks the register set: 0 writes page 3 and strobes with 0x55, 1 writes page
// 5 and strobes with 0xD5, the same with bit 7 set. Input 63 is accepted as no lane, while 48 is
// refused.
TEST_F(M21148DriverTest, CrosspointRegistersTakeALaneOrNone)
{
    ASSERT_FALSE(driver_.setCrosspoint(0, 63, 5).hasError());
    ASSERT_FALSE(driver_.setCrosspoint(1, 7, 5).hasError());
    EXPECT_EQ(chip_.registers[3][5], 63);
    EXPECT_EQ(chip_.registers[5][5], 7);
    ASSERT_FALSE(driver_.updateCrosspoint(0).hasError());
    ASSERT_FALSE(driver_.updateCrosspoint(1).hasError());
    EXPECT_EQ(chip_.accessesOf("W 00:04"), (Lines{"W 00:04=55", "W 00:04=D5"}));
}

// The swing level sits in bits 6-4. Level 2 turns 0x8F into 0xAF, disabling puts 0 there, and
// enabling writes the remembered 2 back.
TEST_F(M21148DriverTest, ATransmitterRemembersItsSwingLevel)
{
    chip_.registers[14][7] = 0x8F;
    ASSERT_FALSE(driver_.setOutputSwing(7, 2, true).hasError());
    EXPECT_EQ(chip_.registers[14][7], 0xAF);
    ASSERT_FALSE(driver_.setTransmitterEnabled(7, false).hasError());
    EXPECT_EQ(chip_.registers[14][7], 0x8F);
    ASSERT_FALSE(driver_.setTransmitterEnabled(7, true).hasError());
    EXPECT_EQ(chip_.registers[14][7], 0xAF);
    // Stored without apply: nothing written until the next enable.
    const size_t before = chip_.accesses.size();
    ASSERT_FALSE(driver_.setOutputSwing(7, 5, false).hasError());
    EXPECT_EQ(chip_.accesses.size(), before);
    // Only bit 1 changes, from 0xAF to 0xAD; bits 6-4 still hold level 2, so the stored level 5 is
    // not applied here.
    ASSERT_FALSE(driver_.setOutputBuffer(7, {2, true}).hasError());
    EXPECT_EQ(chip_.registers[14][7], 0xAD);
    ASSERT_FALSE(driver_.setInputEqu(0, 8).hasError());
    EXPECT_EQ(chip_.registers[12][0], 0x37);
}

// The six loss registers join low byte first: 0x01 in the first is bit 0, 0x80 in the last is bit
// 5 * 8 + 7 = 47. The temperature goes the other way round, high byte 0x67 in register 0x01 and
// low byte 0x89 in 0x02.
TEST_F(M21148DriverTest, LossOfSignalAndTemperatureAreReadWhole)
{
    const unsigned char los[6] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x80};
    for (unsigned char n = 0; n < 6; ++n) {
        chip_.registers[0][static_cast<unsigned char>(0x50 + n)] = los[n];
    }
    unsigned long long word = 0;
    ASSERT_FALSE(driver_.getLos(&word).hasError());
    EXPECT_EQ(word, (1ull << 47) | 1ull);

    chip_.registers[0x21][0x01] = 0x67;
    chip_.registers[0x21][0x02] = 0x89;
    unsigned short temperature = 0;
    ASSERT_FALSE(driver_.readTemperature(&temperature).hasError());
    EXPECT_EQ(temperature, 0x6789);
    // A rising edge of the strobe, bit 0 of register 0x10.
    EXPECT_EQ(chip_.accessesOf("W 00:10"), (Lines{"W 00:10=00", "W 00:10=01"}));

    // A failed read leaves both words as they were.
    chip_.failing = 10;
    word = 5;
    temperature = 7;
    EXPECT_TRUE(driver_.getLos(&word).hasError());
    EXPECT_TRUE(driver_.readTemperature(&temperature).hasError());
    EXPECT_EQ(word, 5u);
    EXPECT_EQ(temperature, 7);
}

// Standby sets bit 0: 0x06 becomes 0x07. Wake-up does more than clear it, since it also writes
// bits 7-3 as start-up does: 0x06 | 0x98 = 0x9E, with bits 2 and 1 kept.
TEST_F(M21148DriverTest, StandbyAndWakeUpTouchOnlyTheirBits)
{
    chip_.registers[0][0x03] = 0x06;
    ASSERT_FALSE(driver_.setStandby().hasError());
    EXPECT_EQ(chip_.registers[0][0x03], 0x07);
    ASSERT_FALSE(driver_.setWakeUp().hasError());
    EXPECT_EQ(chip_.registers[0][0x03], 0x9E);
}

// The third to fifth arguments are page, first register and count, so the two bytes land in 03:10
// and 03:11; the result is the number of bytes moved.
TEST_F(M21148DriverTest, TheDebugProtocolReachesAnyPageAndKeepsTheDriverOnTrack)
{
    EXPECT_STREQ(driver_.DebugProtocol__ChipName(static_cast<unsigned char>(0),
                                                 static_cast<unsigned char>(0)),
                 "M21148");
    unsigned char data[2] = {0x11, 0x22};
    EXPECT_EQ(driver_.DebugProtocol__Write(0u, 0u, 3u, 0x10u, 2, data), 2u);
    EXPECT_EQ(chip_.registers[3][0x11], 0x22);
    unsigned char back[2] = {};
    EXPECT_EQ(driver_.DebugProtocol__Read(0u, 0u, 3u, 0x10u, 2, back), 2u);
    EXPECT_EQ(back[1], 0x22);
    // Nothing to move is refused by the driver itself, before any access.
    const size_t before = chip_.accesses.size();
    // Page 5 is not the current one, so a selection would show in the access count.
    EXPECT_EQ(driver_.DebugProtocol__Write(0u, 0u, 5u, 0x10u, 0, data), 0u);
    EXPECT_EQ(driver_.DebugProtocol__Read(0u, 0u, 5u, 0x10u, 0, back), 0u);
    EXPECT_EQ(chip_.accesses.size(), before);
    // A write over the page register moves the chip: the driver selects
    // its page again.
    unsigned char page[1] = {0x0E};
    // This puts the chip on page 14 while the driver last selected page 3. Relying on that, the
    // next crosspoint write would land in 0E:02, which the last check rules out.
    EXPECT_EQ(driver_.DebugProtocol__Write(0u, 0u, 3u, 0xFFu, 1, page), 1u);
    ASSERT_FALSE(driver_.setCrosspoint(0, 1, 2).hasError());
    EXPECT_EQ(chip_.registers[3][2], 1);
    EXPECT_TRUE(chip_.registers[14].count(2) == 0);
}

}  // namespace
