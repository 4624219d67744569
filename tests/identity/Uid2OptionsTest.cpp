/*
 * Exercises the options behind a UID2 record's head: walking them with a cursor, finding and
 * loading one by its id, and writing them back. The reading tests put a head and raw option bytes
 * into a RecordingStorage, open a Uid on it and compare what comes out with those bytes; the
 * writing test goes the other way and inspects the bytes the record produced. Failures are
 * compared as exact numbers in which an outer layer shifts the inner code up one hex digit and
 * adds its own, so a changed code in that chain shows up here.
 */
#include "Uid2RecordImage.h"
#include "identity/uid2/AddonBoardListItem.h"
#include "identity/uid2/EolTest.h"
#include "identity/uid2/FirmwarePackage.h"
#include "identity/uid2/HardwareVersion.h"
#include "identity/uid2/PartNumber.h"
#include "identity/uid2/SerialNumber.h"
#include "identity/uid2/Uid.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Uid2::Uid;
using uid2_test::counting;
using uid2_test::kEepromSize;
using uid2_test::kOptionArea;
using uid2_test::writeHead;
using uid2_test::writeOption;

struct TestBoards
{
    // Positions in a list of 32-byte entries: last, 8, covers bytes 256 to 287 and so ends exactly
    // at the 288 bytes of a full list.
    enum Index : unsigned char { first = 0, second = 1, last = 8, beyond = 9 };
};
using Entry = Uid2::Options::AddonBoardListItem<TestBoards>;

// Collects id and short data of each option the cursor reaches. The loop ends on a null current(),
// not on the result of step(), so a corrupt option that stops the cursor shortens the list instead
// of failing the walk.
std::vector<std::pair<int, int>> walk(const Uid& record)
{
    std::vector<std::pair<int, int>> seen;
    Uid::OptionIterator cursor = record.optionIterator();
    for (Uid::OptionIterator* option = cursor.current(); option != nullptr;
         cursor.step(), option = cursor.current()) {
        seen.emplace_back(option->getOptionId(), option->getShortData());
    }
    return seen;
}

// A size below 64 tests how the text is cut; it must not exceed the local buffer. The full text
// needs 33 characters: two digits for each of 16 bytes and the terminator.
std::string eolText(const Uid2::EolTestInterface& test, unsigned char size = 64)
{
    char text[64];
    test.getAsString(text, size).ignoreErrorCheck();
    return text;
}

TEST(Uid2Options, ACountOfZeroYieldsNoOption)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage, 0);
    // A well-formed option does lie in the area, so a reader that ignored the head's count of 0
    // would find it.
    writeOption(storage, kOptionArea, 20, 0, counting(16));
    const Uid record(&storage);
    Uid::OptionIterator cursor = record.optionIterator();
    EXPECT_EQ(cursor.current(), nullptr);
    EXPECT_FALSE(cursor.step());
    Uid2::Options::EolTest test;
    // 4 is the code for an id that no reachable option carries.
    EXPECT_EQ(record.getOptionField(&test).getValue(), 4u);
}

TEST(Uid2Options, TheCursorVisitsOptionsInOrderAndTheRecordFindsTheFirstOfAnId)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage, 3);
    // The headers land at 56, 76 and 96: each option takes 4 header bytes plus its 16 data bytes
    // before the next begins.
    uint32_t at = writeOption(storage, kOptionArea, 20, 0, counting(16));
    at = writeOption(storage, at, 20, 0, counting(16, 0x40));
    writeOption(storage, at, 1, 2, std::vector<uint8_t>(288, 0));
    const Uid record(&storage);
    EXPECT_EQ(walk(record), (std::vector<std::pair<int, int>>{{20, 0}, {20, 0}, {1, 2}}));

    Uid2::Options::EolTest test;
    ASSERT_FALSE(record.getOptionField(&test).hasError());
    // Both options of id 20 match; the text shows the data starting at 00, not the second one's,
    // which starts at 40.
    EXPECT_EQ(eolText(test), "000102030405060708090a0b0c0d0e0f");
}

TEST(Uid2Options, AddonEntriesLoadWithinTheOptionsData)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage, 2);
    std::vector<uint8_t> list(288, 0);
    // Entry 1: modding 1, product 2, THD 3, SMD 4, minor 5, major 6, part
    // number 73402208, serial "AB12".
    const std::vector<uint8_t> entry = {1, 2, 3, 4, 5, 6, 0, 0, 0x60, 0x07, 0x60, 0x04};
    // Entry 1 starts at 1 * 32. The part number sits 8 bytes into it, low byte first: 60 07 60 04
    // is 0x04600760, which is 73402208; its upper four bytes stay 0 from the list's fill.
    std::copy(entry.begin(), entry.end(), list.begin() + 32);
    const std::string serial = "AB12";
    // The serial number starts 16 bytes into an entry, so entry 1 has it at 32 + 16 = 48 and entry
    // 8 at 8 * 32 + 16 = 272.
    std::copy(serial.begin(), serial.end(), list.begin() + 48);
    list[8 * 32 + 16] = 'Z';
    uint32_t at = writeOption(storage, kOptionArea, 1, 3, list);
    // A second list whose data holds only two entries.
    writeOption(storage, at, 1, 3, std::vector<uint8_t>(64, 0));
    const Uid record(&storage);

    Entry second(TestBoards::second);
    // Both lists share id 1; the record loads from the first, which has all 288 bytes.
    ASSERT_FALSE(record.getOptionField(&second).hasError());
    Uid2::HardwareVersion hw;
    Uid2::PartNumber part;
    Uid2::SerialNumber number;
    char text[32];
    ASSERT_FALSE(second.getHardwareVersion(&hw).hasError());
    hw.getAsString(text, sizeof(text));
    // Major and minor come first as digits, then SMD, THD, product and modding as letters counted
    // from A: 4, 3, 2, 1 give EDCB.
    EXPECT_STREQ(text, "V65_EDCB");
    ASSERT_FALSE(second.getPartNumber(&part).hasError());
    part.getAsString(text, sizeof(text));
    EXPECT_STREQ(text, "73402208 ");
    ASSERT_FALSE(second.getSerialNumber(&number).hasError());
    number.getAsString(text, sizeof(text));
    EXPECT_STREQ(text, "AB12");

    // Entry 8 lies inside the 288 bytes.
    Entry last(TestBoards::last);
    EXPECT_FALSE(record.getOptionField(&last).hasError());
    last.getSerialNumber(&number).ignoreErrorCheck();
    number.getAsString(text, sizeof(text));
    EXPECT_STREQ(text, "Z");

    // In the short list, entry 2 lies beyond the data: the window refuses
    // (1), the load adds 1, the cursor 3.
    Uid::OptionIterator cursor = record.optionIterator();
    // Moves from the full list to the short one, so the loads below work on its 64 bytes.
    ASSERT_TRUE(cursor.step());
    // TestBoards has no name for position 2, hence the cast. The entry would start at byte 64,
    // just where the short list's data ends.
    Entry third(static_cast<TestBoards::Index>(2));
    EXPECT_EQ(cursor.getOptionField(&third).getValue(), 0x113u);
    // Entry 1 covers bytes 32 to 63 and still fits, which pins the limit from the other side.
    EXPECT_FALSE(cursor.getOptionField(&second).hasError());
    // The cursor loads only options of its current id.
    Uid2::Options::EolTest test;
    EXPECT_EQ(cursor.getOptionField(&test).getValue(), 4u);
    EXPECT_EQ(cursor.load(nullptr).getValue(), 2u);
}

// Whatever count and lengths say, the walk ends inside the option area and
// never asks the storage for bytes outside it.
TEST(Uid2Options, ACorruptListEndsTheWalk)
{
    struct Case
    {
        const char* what;
        // Goes into the head as it is and need not match the number of options laid out.
        uint8_t count;
        std::vector<std::vector<uint8_t>> options;  // id, short data, length (LE), data
        bool failSecondHeader;
        // Options the walk should yield before it stops. An option whose stated length does not
        // fit is not counted.
        size_t visited;
    };
    const std::vector<Case> cases = {
        {"a count beyond the list over erased bytes", 200, {{20, 0, 16, 0}}, false, 1},
        {"a length past the option area", 2, {{20, 0, 0xFF, 0xFF}}, false, 0},
        {"a length that ends exactly at the area's end",
         1,
         {{1, 0, 0xC4, 0xFF}},  // 65536 - 56 - 4 bytes
         false,
         1},
        {"a header that cannot be read", 3, {{20, 0, 16, 0}, {1, 0, 32, 1}}, true, 1},
        {"a chain of empty options", 255, {}, false, 255},
    };
    for (const Case& c : cases) {
        RecordingStorage storage(kEepromSize);
        writeHead(storage, c.count);
        if (c.count == 255) {
            // 255 zero-length headers of id 7.
            for (uint32_t i = 0; i < 255; ++i) {
                storage.put(kOptionArea + 4 * i, std::vector<uint8_t>{7, 0, 0, 0});
            }
        }
        uint32_t at = kOptionArea;
        for (const std::vector<uint8_t>& option : c.options) {
            // Low byte first: {1, 0, 32, 1} states 32 + 256 = 288 bytes.
            const auto length = static_cast<unsigned int>(option[2] | option[3] << 8);
            storage.put(at, option);
            // Only headers are written, the data bytes keep the storage's fill. A length that
            // would pass the end of the storage is not added, so the offset stays inside it.
            at += 4 + (at + 4 + length <= kEepromSize ? length : 0);
        }
        // 56 + 4 + 16 = 76, behind a first option of 16 data bytes. Being constexpr, it can be
        // used in the lambda without a capture.
        constexpr uint32_t kSecondHeader = kOptionArea + 4 + 16;
        if (c.failSecondHeader) {
            storage.failRead = [](uint32_t offset, uint32_t) { return offset == kSecondHeader; };
        }
        const Uid record(&storage);
        // The damage is confined to the options: the head itself must pass, or the walk could not
        // start.
        ASSERT_TRUE(record.isValid()) << c.what;
        EXPECT_EQ(walk(record).size(), c.visited) << c.what;
        EXPECT_EQ(storage.outOfRange, 0) << c.what;
        Uid2::Options::FirmwarePackage package;
        // No case holds the package's id 10, so the search runs to the end of the walk and answers
        // 4, even when a header on the way cannot be read.
        EXPECT_EQ(record.getOptionField(&package).getValue(), 4u) << c.what;
    }
}

TEST(Uid2Options, AnInvalidRecordHasNoOptionWalk)
{
    RecordingStorage storage(kEepromSize);
    const Uid record(&storage);
    Uid2::Options::EolTest test;
    // A lookup can report the invalid record as 6, whereas optionIterator() returns no error code
    // and ends the program instead.
    EXPECT_EQ(record.getOptionField(&test).getValue(), 6u);
    EXPECT_DEATH(record.optionIterator(), "Uid option storage access failed, storage invalid");
    storage.failRead = [](uint32_t, uint32_t) { return true; };
    const Uid unreadable(&storage);
    // The message tells a storage that could not be checked from one that was checked and found
    // invalid.
    EXPECT_DEATH(unreadable.optionIterator(),
                 "Uid option storage access failed @ storage validate");
}

TEST(Uid2Options, TheEndOfLineTextFitsItsBuffer)
{
    Uid2::Options::EolTest test;
    const std::vector<uint8_t> id = counting(16);
    test.setTestId(id.data()).ignoreErrorCheck();
    EXPECT_EQ(eolText(test), "000102030405060708090a0b0c0d0e0f");
    // (size - 1) / 2 bytes.
    EXPECT_EQ(eolText(test, 6), "0001");
    EXPECT_EQ(eolText(test, 1), "");
    EXPECT_EQ(eolText(Uid2::Options::EolTest()), "00000000000000000000000000000000");
}

TEST(Uid2Options, OptionsWrittenIntoARecordReadBack)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage, 0);
    Uid record(&storage);

    Uid2::Options::EolTest test;
    const std::vector<uint8_t> id = counting(16, 0xA0);
    test.setTestId(id.data()).ignoreErrorCheck();
    ASSERT_FALSE(record.setOptionField(&test).hasError());
    // Byte 48 of the head is the option count, which must grow with the option or a walk would not
    // reach it.
    EXPECT_EQ(storage.at(48, 1), std::vector<uint8_t>{1});
    EXPECT_EQ(storage.at(kOptionArea, 4), (std::vector<uint8_t>{20, 0, 16, 0}));

    // Two entries of one add-on list: one option, counting both.
    Entry second(TestBoards::second);
    // Entry 1 is written before entry 0, so the later save of the first must keep what the list
    // already holds; the 42 read back below proves it.
    const Uid2::PartNumber part(42);
    second.setPartNumber(&part).ignoreErrorCheck();
    ASSERT_FALSE(record.setOptionField(&second).hasError());
    Entry first(TestBoards::first);
    ASSERT_FALSE(record.setOptionField(&first).hasError());
    EXPECT_EQ(storage.at(48, 1), std::vector<uint8_t>{2});
    // The list follows the 20 bytes of the first option. Its length is stored whole, 0x0120 = 288,
    // though only two entries were saved.
    EXPECT_EQ(storage.at(kOptionArea + 20, 4), (std::vector<uint8_t>{1, 2, 0x20, 0x01}));

    // The end-of-line test replaced in place.
    const std::vector<uint8_t> other = counting(16, 0x10);
    test.setTestId(other.data()).ignoreErrorCheck();
    ASSERT_FALSE(record.setOptionField(&test).hasError());
    // The id already exists, so its data is overwritten and the count stays at 2 instead of a
    // third option being appended.
    EXPECT_EQ(storage.at(48, 1), std::vector<uint8_t>{2});

    Uid2::Options::EolTest readTest;
    ASSERT_FALSE(record.getOptionField(&readTest).hasError());
    EXPECT_EQ(eolText(readTest), "101112131415161718191a1b1c1d1e1f");
    Entry readSecond(TestBoards::second);
    ASSERT_FALSE(record.getOptionField(&readSecond).hasError());
    Uid2::PartNumber readPart;
    readSecond.getPartNumber(&readPart).ignoreErrorCheck();
    unsigned long long raw = 0;
    readPart.getRaw(&raw).ignoreErrorCheck();
    EXPECT_EQ(raw, 42u);
    // Replacing the test keeps its place in front of the list.
    EXPECT_EQ(walk(record), (std::vector<std::pair<int, int>>{{20, 0}, {1, 2}}));
}

}  // namespace
