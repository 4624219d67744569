/*
 * Checks the older EDID model EdidOld: parsing an edid name into a number, the hex dump, the raw
 * detailed timing, the CEA block and the complete 256-byte image. Where rows are needed, cases
 * pass the table of OldRows, because the built-in table yields neither blocks nor images.
 * oldImage() turns such a row into an image, which the last two tests compare with the legacy
 * generator and hand to edid-decode. Output buffers are often filled with 0x5A first, so that a
 * byte left unwritten shows up.
 */
#include "EdidDecode.h"
#include "EdidImage.h"
#include "LegacyTestTables.h"
#include "edid/CeaExtension.h"
#include "edid/CeaExtensionGenerator.h"
#include "edid/EdidOld.h"
#include "edid/EdidOldEdidData.h"
#include "edid/LegacyFactoryEdidGenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace legacy_test;

constexpr unsigned kOldSize = EdidOld::FactoryEdidList::edidLength;

struct EdidNumberCase
{
    const char* text;
    unsigned number;
};

TEST(EdidOld, GetEdidNumberReadsAKindAndANumber)
{
    // The kind goes into the high byte (E 1, D 2, F 3, U 4) and the number into the low byte: d119
    // gives 0x200 + 119 = 0x277. Numbers start at 1 and end at 119 for E, D and F, but at 100 for
    // U. A result of 0 means that the text is refused.
    const EdidNumberCase kCases[] = {
        {"E1", 0x101},   {"e1", 0x101},   {"D2", 0x202},       {"d119", 0x277}, {"F1", 0x301},
        {"f119", 0x377}, {"E119", 0x177}, {"U1", 0x401},       {"U100", 0x464}, {"u100", 0x464},
        {"F007", 0x307}, {"F120", 0},     {"E120", 0},         {"D120", 0},     {"U101", 0},
        {"u119", 0},     {"F0", 0},       {"U0", 0},           {"F", 0},        {"", 0},
        {"X1", 0},       {"1", 0},        {"F1a", 0},          {"F-1", 0},      {"F 1", 0},
        {" F1", 0},      {"F+1", 0},      {"F99999999999", 0}, {"FF1", 0},
    };
    for (const EdidNumberCase& c : kCases) {
        EXPECT_EQ(EdidOld::getEdidNumber(c.text), c.number) << '"' << c.text << '"';
    }
    EXPECT_EQ(EdidOld::getEdidNumber(nullptr), 0u);
}

TEST(EdidOld, PrintEdidWritesEveryByteInItsBuffer)
{
    unsigned char image[kOldSize];
    for (unsigned i = 0; i < kOldSize; ++i) {
        image[i] = static_cast<unsigned char>(i);
    }
    const EdidOld::EdidData data(image);
    // The 16 extra bytes stay 'Z' unless PrintEDID writes past kPrintSize.
    std::vector<char> text(EdidOld::kPrintSize + 16, 'Z');
    EdidOld::PrintEDID(&data, text.data());
    EXPECT_EQ(std::strlen(text.data()), EdidOld::kPrintSize - 1);
    EXPECT_EQ(std::string(text.data(), 12), "00 01 02 03 ");
    // A byte takes three characters, two digits and a space, so byte 0xAB starts at 3 * 171 = 513.
    // Byte 255 starts at 765, which is kPrintSize - 4 once the terminating zero is counted.
    EXPECT_EQ(std::string(text.data() + 3 * 0xAB, 3), "ab ");
    EXPECT_EQ(std::string(text.data() + EdidOld::kPrintSize - 4), "ff ");
    for (unsigned i = EdidOld::kPrintSize; i < text.size(); ++i) {
        EXPECT_EQ(text[i], 'Z') << i;
    }
    char empty[EdidOld::kPrintSize] = {'Z'};
    EdidOld::PrintEDID(nullptr, empty);
    EXPECT_EQ(empty[0], 0);
    EdidOld::PrintEDID(&data, nullptr);
}

TEST(EdidOld, DetailedTimingToRawWritesTheDescriptorOfARecord)
{
    const OldRows old;
    unsigned char descriptor[18];
    std::memset(descriptor, 0x5A, sizeof(descriptor));
    ASSERT_TRUE(EdidOld::detailedTimingToRaw(&old.timings[t1080p60], descriptor));
    // The clock comes first, low byte first: 0x3A02 = 14850 units of 10 kHz. Sizes are split into
    // a low byte and a high nibble: 80 18 71 holds 0x780 = 1920 active and 0x118 = 280 blanking
    // pixels. The byte 45 packs the vertical front porch 4 and the sync width 5.
    EXPECT_EQ(spacedHex(descriptor, sizeof(descriptor)),
              "02 3A 80 18 71 38 2D 40 58 2C 45 00 80 38 74 00 00 1E");

    unsigned char untouched[18] = {};
    // A refused record, or a null on either side, must leave the 18 bytes as they were.
    EXPECT_FALSE(EdidOld::detailedTimingToRaw(&old.timings[tEmpty], untouched));
    EXPECT_FALSE(EdidOld::detailedTimingToRaw(&old.timings[tTooWide], untouched));
    EXPECT_FALSE(EdidOld::detailedTimingToRaw(nullptr, untouched));
    EXPECT_FALSE(EdidOld::detailedTimingToRaw(&old.timings[t1080p60], nullptr));
    for (unsigned char byte : untouched) {
        EXPECT_EQ(byte, 0);
    }
}

struct OldCeaCase
{
    unsigned char entry;
    const char* dataBlocks;  // bytes 0 to the detailed timing offset
};

// Without HDMI VICs or 3D the HDMI block ends with its clock byte.
TEST(EdidOld, BuildCeaWritesTheBlockOfAnEntry)
{
    // A data block starts with a byte that holds its tag in the top three bits and its payload
    // length in the low five: 67 is tag 3 with 7 bytes, 6E has 14. The HDMI clock byte counts
    // steps of 5 MHz, so 21 is 165 MHz and 3C is 300 MHz.
    const OldCeaCase kCases[] = {
        {eHdmi, "02 03 16 F0 41 90 23 09 07 07 83 7F 00 00 67 03 0C 00 10 00 80 21"},
        {e3d,
         "02 03 1D F0 41 84 23 09 07 07 83 7F 00 00 6E 03 0C 00 10 00 80 21 20 C0 04 "
         "00 01 00 01"},
        {eHdmiVic,
         "02 03 1A F0 41 5F 23 09 07 07 83 7F 00 00 6B 03 0C 00 10 00 80 3C 20 00 "
         "20 01"},
    };
    const OldRows old;
    for (const OldCeaCase& c : kCases) {
        unsigned char block[CeaExtension::kBlockSize];
        std::memset(block, 0x5A, sizeof(block));
        ASSERT_TRUE(EdidOld::buildCEA(block, c.entry, old.table())) << unsigned{c.entry};
        // Byte 2 is the offset of the detailed timings, which is also where the data blocks end:
        // 0x16 = 4 + 2 + 4 + 4 + 8 in the first case.
        const unsigned offset = block[2];
        EXPECT_EQ(spacedHex(block, offset), c.dataBlocks) << unsigned{c.entry};
        for (unsigned i = offset; i < CeaExtension::kChecksumByte; ++i) {
            ASSERT_EQ(block[i], 0) << unsigned{c.entry} << " byte " << i;
        }
        EXPECT_TRUE(CeaExtension(block).isChsumValid()) << unsigned{c.entry};
    }
}

TEST(EdidOld, BuildCeaOfUniversalEntries)
{
    const OldRows old;
    unsigned char block[CeaExtension::kBlockSize] = {};
    ASSERT_TRUE(EdidOld::buildCEA(block, eUniversal, old.table()));
    // Tag 2 with 28 video descriptors in bytes 5 to 32. Audio follows at 33 with 30 bytes of
    // payload, which puts the speaker block at 64, the HDMI block at 68 and the end at 68 + 8 =
    // 76.
    EXPECT_EQ(block[4], 0x40 | 28);
    EXPECT_EQ(std::memcmp(block + 5, CeaExtensionGenerator::CeaSvdAll, 28), 0);
    EXPECT_EQ(block[33], 0x20 | 30);
    EXPECT_EQ(std::memcmp(block + 34, CeaExtensionGenerator::CEA_audio_all, 30), 0);
    // 30- and 36-bit and YCbCr deep colour: 225 MHz.
    EXPECT_EQ(spacedHex(block + 64, 12), "83 7F 00 00 67 03 0C 00 10 00 B8 2D");
    EXPECT_EQ(block[2], 76);

    ASSERT_TRUE(EdidOld::buildCEA(block, eUniversal4k, old.table()));
    // 0x84 announces four HDMI VICs and four bytes of 3D data, so the payload has 18 bytes and the
    // block ends at 68 + 19 = 87.
    EXPECT_EQ(spacedHex(block + 68, 19),
              "72 03 0C 00 10 00 80 3C 20 C0 84 01 02 03 04 00 01 00 01");
    EXPECT_EQ(block[2], 87);
}

TEST(EdidOld, BuildCeaRefusesEntriesWithoutBlockAndIndicesBeyondTheTable)
{
    const OldRows old;
    unsigned char block[CeaExtension::kBlockSize] = {};
    EXPECT_FALSE(EdidOld::buildCEA(block, eDvi, old.table()));
    EXPECT_FALSE(EdidOld::buildCEA(block, kRowCount, old.table()));
    EXPECT_FALSE(EdidOld::buildCEA(nullptr, eHdmi, old.table()));
    for (unsigned index = 0; index < 256; ++index) {
        EXPECT_FALSE(EdidOld::buildCEA(block, static_cast<unsigned char>(index))) << index;
    }
    for (unsigned char byte : block) {
        ASSERT_EQ(byte, 0);
    }
}

TEST(EdidOld, TheBuiltInTableGivesNoImage)
{
    EXPECT_EQ(EdidOld::kFactoryEdidCount, 119u);
    EXPECT_EQ(EdidOld::kDetailedTimingCount, 71u);
    for (unsigned number = 0; number < 256; ++number) {
        unsigned char image[kOldSize];
        // A failed call still clears the image, so the filling must be gone afterwards.
        std::memset(image, 0x5A, sizeof(image));
        EXPECT_FALSE(EdidOld::getFactoryEdid(static_cast<unsigned char>(number), image)) << number;
        for (unsigned char byte : image) {
            ASSERT_EQ(byte, 0) << number;
        }
    }
    EXPECT_FALSE(EdidOld::getFactoryEdid(1, nullptr));
}

TEST(EdidOld, GetFactoryEdidRefusesEntriesWithoutAFirstTimingItCanWrite)
{
    const OldRows old;
    // Rows count from 0 but getFactoryEdid numbers from 1, hence entry + 1 below; kRowCount + 1 is
    // the first number beyond the table.
    for (unsigned entry : {unsigned{eNoTiming}, unsigned{eEmptyTiming}, unsigned{eTooWideTiming},
                           unsigned{eTimingBeyondTable}, kRowCount}) {
        unsigned char image[kOldSize];
        std::memset(image, 0x5A, sizeof(image));
        EXPECT_FALSE(
            EdidOld::getFactoryEdid(static_cast<unsigned char>(entry + 1), image, old.table()))
            << entry;
        for (unsigned char byte : image) {
            ASSERT_EQ(byte, 0) << entry;
        }
    }
}

// Builds the image of a row, given by its index from 0. It uses EXPECT because ASSERT needs a
// function that returns void.
std::vector<unsigned char> oldImage(unsigned entry)
{
    const OldRows old;
    std::vector<unsigned char> image(kOldSize, 0x5A);
    EXPECT_TRUE(
        EdidOld::getFactoryEdid(static_cast<unsigned char>(entry + 1), image.data(), old.table()))
        << entry;
    return image;
}

constexpr unsigned char kBuildableEntries[] = {eHdmi, eUniversal, eDvi,        eAnalog,
                                               e3d,   eHdmiVic,   eUniversal4k};

// The older model's images are the legacy generator's base blocks (from
// the same rows padded with spaces), its own CEA blocks, and valid.
TEST(EdidOld, GetFactoryEdidWritesTheLegacyBaseBlockAndItsOwnCeaBlock)
{
    const OldRows old;
    for (unsigned char entry : kBuildableEntries) {
        const std::vector<unsigned char> image = oldImage(entry);
        EdidImage legacy;
        Edid edid = legacy.edid();
        ASSERT_TRUE(LegacyFactoryEdidGenerator(kBxr, legacyTable()).getFactoryEdid(&edid, entry));
        EXPECT_EQ(spacedHex(image.data(), Edid::kChecksumByte),
                  spacedHex(legacy.bytes, Edid::kChecksumByte))
            << unsigned{entry};
        unsigned char cea[CeaExtension::kBlockSize] = {};
        // For a row without a CEA block buildCEA fails and leaves cea zero, so the comparison
        // below then demands an empty second block.
        const bool withCea = EdidOld::buildCEA(cea, entry, old.table());
        EXPECT_EQ(image[Edid::kExtensionCountByte], withCea ? 1 : 0) << unsigned{entry};
        EXPECT_EQ(std::memcmp(image.data() + Edid::kBlockSize, cea, sizeof(cea)), 0)
            << unsigned{entry};
        EXPECT_TRUE(EdidOld::EdidData(image.data()).isValid()) << unsigned{entry};
    }
}

// Debian's edid-decode reads every 256-byte image of the test rows without
// a checksum complaint. Its conformity verdict is no criterion.
TEST(EdidOld, AnIndependentDecoderReadsTheFactoryImages)
{
    if (!EdidDecode::isAvailable()) {
        GTEST_SKIP() << "edid-decode is not installed";
    }
    const EdidDecode::TempDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    for (unsigned char entry : kBuildableEntries) {
        const std::vector<unsigned char> image = oldImage(entry);
        EXPECT_EQ(EdidDecode::checkReads(directory.path(), "old" + std::to_string(entry),
                                         image.data(), kOldSize, kRows[entry].svd != 0),
                  "");
    }
}

}  // namespace
