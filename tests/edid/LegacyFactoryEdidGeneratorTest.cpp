/*
 * Checks the legacy EDID generators byte by byte, first over their built-in tables, which give no
 * image, then over the rows of legacyTable(). The base block tests and the decoder test take their
 * images from legacyImage(), while those for limits, detailed timings and CEA blocks call a
 * generator directly on a local buffer. A buffer filled with 0x5A exposes bytes a generator leaves
 * unwritten, and a zeroed one shows that a refused call wrote nothing. The expected strings follow
 * from the rows and timings in LegacyTestTables.h, so a change there must be carried over here.
 */
#include "EdidDecode.h"
#include "EdidImage.h"
#include "LegacyTestTables.h"
#include "edid/CeaExtension.h"
#include "edid/CeaExtensionGenerator.h"
#include "edid/LegacyCeaExtensionGenerator.h"
#include "edid/LegacyDetailedTimingGenerator.h"
#include "edid/LegacyFactoryEdidGenerator.h"
#include "edid/LegacyRangeLimitsGenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace legacy_test;

// Means "untouched" only for a buffer that began as zeros; a count of 0 gives true.
bool isAllZero(const unsigned char* bytes, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// The built-in tables hold no row to build from: every index is refused
// and the output stays as it was.
TEST(LegacyFactoryEdidGenerator, TheBuiltInTablesGiveNoImage)
{
    const LegacyFactoryEdidGenerator generator(kBxr);
    const LegacyCeaExtensionGenerator cea;
    const LegacyDetailedTimingGenerator timings;
    const LegacyRangeLimitsGenerator limits;
    // The inclusive bound also tries index 117, the first one past the table.
    for (unsigned index = 0; index <= LegacyFactoryEdidTables::LegacyFactoryEdidCount; ++index) {
        EdidImage image;
        Edid edid = image.edid();
        EXPECT_FALSE(generator.getFactoryEdid(&edid, index)) << index;
        CeaExtension block(image.at(Edid::kBlockSize));
        EXPECT_FALSE(cea.getFactoryCeaExtension(&block, index)) << index;
        // The CEA view lies inside the same image, so this check covers both refused calls.
        EXPECT_TRUE(isAllZero(image.bytes, Edid::kSize)) << index;
    }
    for (unsigned index = 0; index <= LegacyFactoryEdidTables::DetailedTimingCount; ++index) {
        unsigned char bytes[EdidDetailedTimingDescriptor::kSize] = {};
        EdidDetailedTimingDescriptor dtd(bytes);
        EXPECT_FALSE(timings.getDetailedTiming(&dtd, index)) << index;
        // Laid over the same bytes as dtd, so one zero check serves both refusals.
        EdidDisplayRangeLimitsAndTimingDescriptor range(bytes);
        EXPECT_FALSE(limits.generateRangeLimits(&range, index)) << index;
        EXPECT_TRUE(isAllZero(bytes, sizeof(bytes))) << index;
    }
    // The universal limits need no timing of their own; only the index is
    // checked.
    unsigned char bytes[EdidDetailedTimingDescriptor::kSize] = {};
    EdidDisplayRangeLimitsAndTimingDescriptor range(bytes);
    EXPECT_TRUE(limits.generateUniversalRangeLimits(&range, 70));
    EXPECT_FALSE(limits.generateUniversalRangeLimits(&range, 71));
    EXPECT_EQ(LegacyFactoryEdidTables::LegacyFactoryEdidCount, 117u);
    // Index 70 is the last valid one and 71 the first refused one above only while this count
    // holds.
    EXPECT_EQ(LegacyFactoryEdidTables::DetailedTimingCount, 71u);
}

TEST(LegacyFactoryEdidGenerator, RefusesEntriesWithoutAFirstTimingItCanWrite)
{
    const LegacyFactoryEdidGenerator generator(kBxr, legacyTable());
    // The four rows fail on their first timing: none named, an all-zero one, 4096 pixels where the
    // 12-bit field ends at 4095, and timing 40 of a table of 6. The last two indices lie past the
    // rows. The casts give the list a single element type.
    for (unsigned index : {unsigned{eNoTiming}, unsigned{eEmptyTiming}, unsigned{eTooWideTiming},
                           unsigned{eTimingBeyondTable}, kRowCount, 255u}) {
        EdidImage image;
        Edid edid = image.edid();
        EXPECT_FALSE(generator.getFactoryEdid(&edid, index)) << index;
        EXPECT_TRUE(isAllZero(image.bytes, Edid::kSize)) << index;
    }
    EXPECT_FALSE(generator.getFactoryEdid(nullptr, eHdmi));
}

// Uses EXPECT_TRUE because an ASSERT cannot leave a function that returns a value: after a refusal
// the image is still returned and the caller's comparisons run on it.
EdidImage legacyImage(unsigned index)
{
    const LegacyFactoryEdidGenerator generator(kBxr, legacyTable());
    EdidImage image;
    Edid edid = image.edid();
    EXPECT_TRUE(generator.getFactoryEdid(&edid, index)) << index;
    return image;
}

TEST(LegacyFactoryEdidGenerator, WritesTheBaseBlockOfAnHdmiEntry)
{
    const EdidImage image = legacyImage(eHdmi);
    // The maker's letters are packed five bits each, A being 1: B, X, R are 2, 24, 18, so 2 * 1024
    // + 24 * 32 + 18 = 0x0B12 at bytes 8 and 9. The four descriptors start at bytes 54, 72, 90 and
    // 108; the first opens with 02 3A, low byte first, which is the clock 14850.
    const char* const kRows16[] = {
        "00 FF FF FF FF FF FF 00 0B 12 00 00 00 00 00 00",
        "00 14 01 04 80 00 00 78 0E 9E CD 91 54 4C 99 23",
        "17 4D 50 00 00 00 01 01 01 01 01 01 01 01 01 01",
        "01 01 01 01 01 01 02 3A 80 18 71 38 2D 40 58 2C",
        "45 00 80 38 74 00 00 1E 00 00 00 10 00 00 00 00",
        "00 00 00 00 00 00 00 00 00 00 00 00 00 FD 00 3B",
        "3D 42 44 0F 00 00 00 00 00 00 00 00 00 00 00 FC",
        "00 48 31 30 38 30 70 36 30 0A 20 20 20 20 01",
    };
    for (unsigned row = 0; row < 8; ++row) {
        // The last row stops after 15 bytes, leaving out the checksum in byte 127, which the
        // validity check below covers.
        EXPECT_EQ(spacedHex(image.bytes + 16 * row, row < 7 ? 16 : 15), kRows16[row])
            << "row " << row;
    }
    EXPECT_EQ(image.bytes[126], 1);
    EXPECT_TRUE(Edid(const_cast<unsigned char*>(image.bytes)).isHeaderAndChecksumValid());
    // Only the base block and one CEA block may be filled; the block after them stays zero.
    EXPECT_TRUE(isAllZero(image.bytes + 2 * Edid::kBlockSize, Edid::kBlockSize));
}

struct LegacyShapeCase
{
    unsigned char entry;
    unsigned byte20;
    const char* established;
    bool standardTimings;
    bool secondTiming;  // else the dummy descriptor
    unsigned extensions;
};

// What the flags decide: digital or analog, universal timings, a second
// timing or the dummy, a CEA block only with a short video descriptor.
TEST(LegacyFactoryEdidGenerator, TheFlagsShapeTheBaseBlock)
{
    // The second timing comes from the row's timing list, not from the universal flag: eHdmiVic
    // has flags 0x02 and names t1080p60 second, so it gets a second timing but no standard ones.
    const LegacyShapeCase kCases[] = {
        {eHdmi, 0x80, "00 00 00", false, false, 1},   {eUniversal, 0x80, "FF FF FF", true, true, 1},
        {eDvi, 0x80, "00 00 00", false, false, 0},    {eAnalog, 0x0A, "00 00 00", false, false, 0},
        {eHdmiVic, 0x80, "00 00 00", false, true, 1},
    };
    for (const LegacyShapeCase& c : kCases) {
        const EdidImage image = legacyImage(c.entry);
        const std::string name = reinterpret_cast<const char*>(kRows[c.entry].name);
        EXPECT_EQ(image.bytes[18], 1) << name;
        EXPECT_EQ(image.bytes[19], 4) << name;
        EXPECT_EQ(image.bytes[20], c.byte20) << name;
        EXPECT_EQ(image.bytes[24], 0x0E) << name;  // never continuous frequency
        EXPECT_EQ(spacedHex(image.bytes + 35, 3), c.established) << name;
        // A pair 01 01 marks an unused slot. In the first used pair, 0x61 is 97 and (97 + 31) * 8
        // = 1024 pixels, with 0x40 for 4:3 at 60 Hz.
        EXPECT_EQ(spacedHex(image.bytes + 38, 16),
                  c.standardTimings ? "61 40 81 C0 81 00 81 80 81 8F A9 40 D1 C0 D1 00"
                                    : "01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01")
            << name;
        const unsigned char* second = image.bytes + 72;
        // A detailed timing starts with its pixel clock, which is not zero; two zero bytes mark
        // another kind of descriptor, whose tag in byte 3 is 0x10 for the dummy.
        EXPECT_EQ(second[0] != 0 || second[1] != 0, c.secondTiming) << name;
        if (!c.secondTiming) {
            EXPECT_EQ(second[3], 0x10) << name;
        }
        EXPECT_EQ(image.bytes[126], c.extensions) << name;
        EXPECT_TRUE(Edid(const_cast<unsigned char*>(image.bytes)).isHeaderAndChecksumValid())
            << name;
    }
}

struct LegacyLimitsCase
{
    const char* what;
    unsigned char timing;
    bool universal;
    const char* bytes;
};

TEST(LegacyRangeLimitsGenerator, WritesTheLimitsOfATiming)
{
    // Plain limits take the whole part of each rate, less and plus one, and round the clock up to
    // 10 MHz. For 640x480, 25.18 MHz / 800 = 31.475 kHz gives 30 to 32 (1E 20), / 525 = 59.95 Hz
    // gives 58 to 60 (3A 3C), and the clock becomes 30 MHz (03). In the universal rows the
    // correction sits in the upper six bits, in steps of 0.25 MHz: 0x50 >> 2 = 20, so 170 - 5 =
    // 165 MHz.
    const LegacyLimitsCase kCases[] = {
        // Default GTF and zeros where the current generator has "range
        // limits only" and its padding.
        {"1080p60", t1080p60, false, "00 00 00 FD 00 3B 3D 42 44 0F 00 00 00 00 00 00 00 00"},
        {"640x480", t640x480p60, false, "00 00 00 FD 00 3A 3C 1E 20 03 00 00 00 00 00 00 00 00"},
        {"2160p30", t2160p30, false, "00 00 00 FD 00 1D 1F 42 44 1E 00 00 00 00 00 00 00 00"},
        // 148.5 MHz: 170 MHz and a correction of 20; 4:3 at 60 Hz always.
        {"universal 1080p60", t1080p60, true,
         "00 00 00 FD 00 0F 78 0F FF 11 04 11 50 00 F8 18 F0 3C"},
        // 297 MHz, above 169.99 MHz: 300 MHz and 12.
        {"universal 2160p30", t2160p30, true,
         "00 00 00 FD 00 0F 78 0F FF 1E 04 11 30 00 F8 18 F0 3C"},
    };
    const LegacyRangeLimitsGenerator generator(legacyTable());
    for (const LegacyLimitsCase& c : kCases) {
        unsigned char bytes[EdidDetailedTimingDescriptor::kSize];
        std::memset(bytes, 0x5A, sizeof(bytes));
        EdidDisplayRangeLimitsAndTimingDescriptor limits(bytes);
        EXPECT_TRUE(c.universal ? generator.generateUniversalRangeLimits(&limits, c.timing)
                                : generator.generateRangeLimits(&limits, c.timing))
            << c.what;
        EXPECT_EQ(spacedHex(bytes, sizeof(bytes)), c.bytes) << c.what;
    }
    unsigned char untouched[EdidDetailedTimingDescriptor::kSize] = {};
    EdidDisplayRangeLimitsAndTimingDescriptor limits(untouched);
    // An empty timing has a zero clock and zero totals, so no rate can be derived from it.
    EXPECT_FALSE(generator.generateRangeLimits(&limits, tEmpty));
    EXPECT_FALSE(generator.generateRangeLimits(&limits, kTimingCount));
    EXPECT_FALSE(generator.generateUniversalRangeLimits(&limits, kTimingCount));
    EXPECT_FALSE(generator.generateRangeLimits(nullptr, t1080p60));
    EXPECT_TRUE(isAllZero(untouched, sizeof(untouched)));
}

TEST(LegacyDetailedTimingGenerator, WritesTheCurrentGeneratorsDescriptor)
{
    const LegacyDetailedTimingGenerator generator(legacyTable());
    unsigned char bytes[EdidDetailedTimingDescriptor::kSize];
    std::memset(bytes, 0x5A, sizeof(bytes));
    EdidDetailedTimingDescriptor dtd(bytes);
    ASSERT_TRUE(generator.getDetailedTiming(&dtd, t720p60));
    // The active width 1280 is 0x500 and the blanking 370 is 0x172: low bytes 00 and 72, then both
    // high digits in 51. The image size bytes 00 D0 52 repeat the active pixels, 0x500 by 0x2D0.
    EXPECT_EQ(spacedHex(bytes, sizeof(bytes)),
              "01 1D 00 72 51 D0 1E 20 6E 28 55 00 00 D0 52 00 00 1E");
    // Written over the previous descriptor, so byte 17 must change from 0x1E to 0x18.
    ASSERT_TRUE(generator.getDetailedTiming(&dtd, t640x480p60));
    EXPECT_EQ(bytes[17], 0x18);  // both syncs negative

    unsigned char untouched[EdidDetailedTimingDescriptor::kSize] = {};
    EdidDetailedTimingDescriptor refused(untouched);
    for (unsigned index : {unsigned{tEmpty}, unsigned{tTooWide}, kTimingCount, 255u}) {
        EXPECT_FALSE(generator.getDetailedTiming(&refused, index)) << index;
    }
    EXPECT_FALSE(generator.getDetailedTiming(nullptr, t720p60));
    EXPECT_TRUE(isAllZero(untouched, sizeof(untouched)));
}

struct LegacyCeaCase
{
    unsigned char entry;
    const char* dataBlocks;  // bytes 0 to the detailed timing offset
};

TEST(LegacyCeaExtensionGenerator, BuildsTheBlockOfAnEntry)
{
    // A data block header holds its tag in the upper three bits and its length in the lower five:
    // 0x68 is tag 3 with 8 bytes. For eHdmi, 4 bytes of header and blocks of 2, 4, 4 and 9 bytes
    // end at 23, the 0x17 in byte 2.
    const LegacyCeaCase kCases[] = {
        {eHdmi, "02 03 17 F0 41 90 23 09 07 07 83 7F 00 00 68 03 0C 00 10 00 80 21 00"},
        // 3D: frame packing for the first descriptor and the extra 3D byte.
        {e3d,
         "02 03 1E F0 41 84 23 09 07 07 83 7F 00 00 6F 03 0C 00 10 00 80 21 20 C0 04 00 "
         "01 00 01 00"},
        // An HDMI VIC: 300 MHz.
        {eHdmiVic,
         "02 03 1A F0 41 5F 23 09 07 07 83 7F 00 00 6B 03 0C 00 10 00 80 3C 20 00 "
         "20 01"},
    };
    const LegacyCeaExtensionGenerator generator(legacyTable());
    for (const LegacyCeaCase& c : kCases) {
        unsigned char block[CeaExtension::kBlockSize];
        std::memset(block, 0x5A, sizeof(block));
        CeaExtension cea(block);
        ASSERT_TRUE(generator.getFactoryCeaExtension(&cea, c.entry)) << unsigned{c.entry};
        // Taken from the block itself, so a wrong offset also changes the length of the compared
        // string.
        const unsigned offset = block[2];
        EXPECT_EQ(spacedHex(block, offset), c.dataBlocks) << unsigned{c.entry};
        EXPECT_TRUE(isAllZero(block + offset, CeaExtension::kChecksumByte - offset));
        EXPECT_TRUE(cea.isChsumValid());
    }
}

// The universal entry: the current generator's list and all formats, deep
// colour at 225 MHz; the entry with every HDMI VIC also in 3D.
TEST(LegacyCeaExtensionGenerator, UniversalEntriesCarryTheCurrentGeneratorsTables)
{
    const LegacyCeaExtensionGenerator generator(legacyTable());
    unsigned char block[CeaExtension::kBlockSize] = {};
    CeaExtension cea(block);
    ASSERT_TRUE(generator.getFactoryCeaExtension(&cea, eUniversal));
    // The blocks follow each other without gaps: 28 video codes fill bytes 5 to 32, 30 audio bytes
    // fill 34 to 63, the speaker block starts at 64 and the vendor block at 68, ending before
    // offset 77.
    EXPECT_EQ(block[4], 0x40 | 28);
    EXPECT_EQ(std::memcmp(block + 5, LegacyCeaExtensionGenerator::CeaSvdAll, 28), 0);
    EXPECT_EQ(block[33], 0x20 | 30);
    EXPECT_EQ(std::memcmp(block + 34, LegacyCeaExtensionGenerator::CEA_audio_all, 30), 0);
    EXPECT_EQ(spacedHex(block + 64, 13), "83 7F 00 00 68 03 0C 00 10 00 B8 2D 00");
    EXPECT_EQ(block[2], 77);

    ASSERT_TRUE(generator.getFactoryCeaExtension(&cea, eUniversal4k));
    // Still at byte 68, as this row has the same video and audio lists. The upper three bits of
    // 0x84 count the HDMI VICs: 4, listed as 01 to 04.
    EXPECT_EQ(spacedHex(block + 68, 20),
              "73 03 0C 00 10 00 80 3C 20 C0 84 01 02 03 04 00 01 00 01 00");
    // Compares addresses: both classes must share one array, not hold equal copies.
    EXPECT_EQ(&LegacyCeaExtensionGenerator::CEA_audio_2chpcm[0],
              &CeaExtensionGenerator::CEA_audio_2chpcm[0]);
}

TEST(LegacyCeaExtensionGenerator, RefusesEntriesWithoutBlockAndIndicesBeyondTheTable)
{
    const LegacyCeaExtensionGenerator generator(legacyTable());
    unsigned char block[CeaExtension::kBlockSize] = {};
    CeaExtension cea(block);
    // The row's svd is 0, so there is no block to build although the index is valid.
    EXPECT_FALSE(generator.getFactoryCeaExtension(&cea, eDvi));
    EXPECT_FALSE(generator.getFactoryCeaExtension(&cea, kRowCount));
    EXPECT_FALSE(generator.getFactoryCeaExtension(nullptr, eHdmi));
    EXPECT_TRUE(isAllZero(block, sizeof(block)));
}

// Debian's edid-decode reads every image of the test rows without a
// checksum complaint and finds the CEA block where there is one. Its
// conformity verdict is no criterion.
TEST(LegacyFactoryEdidGenerator, AnIndependentDecoderReadsTheImages)
{
    if (!EdidDecode::isAvailable()) {
        GTEST_SKIP() << "edid-decode is not installed";
    }
    const EdidDecode::TempDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    // The rows from eNoTiming on are left out because they give no image.
    for (unsigned char entry : {eHdmi, eUniversal, eDvi, eAnalog, e3d, eHdmiVic, eUniversal4k}) {
        const EdidImage image = legacyImage(entry);
        // An empty result means no complaint; the last argument tells whether a CEA block is
        // expected.
        EXPECT_EQ(EdidDecode::checkReads(directory.path(), "legacy" + std::to_string(entry),
                                         image.bytes, Edid::kSize, kRows[entry].svd != 0),
                  "");
    }
}

}  // namespace
