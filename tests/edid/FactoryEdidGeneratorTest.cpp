/*
 * Builds the EDID image of each factory entry and checks it from several sides. A table of shapes,
 * read from raw bytes without the view classes, covers all entries, and two images are compared
 * with stored dumps. Further tests check checksums, names, compatibility mode, DisplayID entries
 * and refused input through the views. The generators for the CEA block, the detailed timing and
 * the range limits are also tried alone, and finally edid-decode reads the product images. An
 * image has three blocks of 128 bytes: base at 0, CEA at 128 and DisplayID at 256.
 */
#include "EdidDecode.h"
#include "EdidImage.h"
#include "FactoryDumps.h"
#include "FactoryImages.h"
#include "edid/CeaExtension.h"
#include "edid/CeaExtensionGenerator.h"
#include "edid/DetailedTimingGenerator.h"
#include "edid/DisplayIdStructure.h"
#include "edid/EdidStringDescriptor.h"
#include "edid/FactoryEdidGenerator.h"
#include "edid/RangeLimitsGenerator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using factory_images::factoryEntry;
using factory_images::factoryImage;
using factory_images::kBxr;

using Descriptors = FactoryEdidDescriptors;
using Timings = FactoryDetailedTimings;

// The shape of an image, read from its raw bytes without the views.
struct Shape
{
    std::string revision;
    unsigned byte20;
    unsigned byte24;
    unsigned baseTimings;
    // Each data block with its name and payload length, in the order stored; "-" if there is no
    // CEA block.
    std::string ceaBlocks;
    // A count kept as text, so that "0" (a CEA block without detailed timings) differs from "-"
    // (no CEA block).
    std::string ceaTimings;
    bool displayId;
};

// The top three bits of the first byte are the tag. Tag 3 is a vendor block, told apart by the
// three bytes that follow, lowest byte first: 03 0C 00 is the HDMI identifier 00-0C-03. With tag 7
// the second byte holds the actual kind.
std::string blockName(const unsigned char* block)
{
    const unsigned tag = block[0] >> 5;
    switch (tag) {
        case 1:
            return "audio";
        case 2:
            return "video";
        case 4:
            return "speaker";
        case 3:
            if (block[1] == 0x03 && block[2] == 0x0C && block[3] == 0x00) {
                return "HDMI";
            }
            if (block[1] == 0xD8 && block[2] == 0x5D && block[3] == 0xC4) {
                return "HDMI Forum";
            }
            return "vendor";
        case 7:
            switch (block[1]) {
                case 5:
                    return "colorimetry";
                case 6:
                    return "HDR";
                case 13:
                    return "preference";
                case 14:
                    return "4:2:0 video";
                case 15:
                    return "4:2:0 map";
                default:
                    return "extended";
            }
        default:
            return "unknown";
    }
}

// Recognises the third block by its own tag 0x70, because the extension count in byte 126 does not
// include it. The "-" texts set at the start remain if the image has no CEA block.
Shape shapeOf(const EdidImage& image)
{
    const unsigned char* b = image.bytes;
    Shape shape{std::to_string(b[18]) + "." + std::to_string(b[19]),
                b[20],
                b[24],
                0,
                "-",
                "-",
                b[256] == 0x70};
    for (unsigned d = 0; d < 2; ++d) {
        // A detailed timing starts with its pixel clock, which is not 0; other descriptors have
        // two zero bytes there and are not counted.
        shape.baseTimings += (b[54 + 18 * d] | b[55 + 18 * d]) != 0 ? 1u : 0u;
    }
    if (b[126] == 0 || b[128] != 0x02) {
        return shape;
    }
    const unsigned char* cea = b + 128;
    // Byte 2 says where the detailed timings begin, so the data blocks fill bytes 4 up to it, and
    // each step skips a header byte and its payload. For entry 44 the payloads 28 + 30 + 3 + 8 + 4
    // and five headers take 78 bytes, so the timings begin at 82.
    const unsigned end = cea[2];
    std::string blocks;
    for (unsigned at = 4; at < end; at += (cea[at] & 0x1Fu) + 1) {
        blocks += (blocks.empty() ? "" : ", ") + blockName(cea + at) + " " +
                  std::to_string(cea[at] & 0x1Fu);
    }
    unsigned timings = 0;
    // Byte 127 is the checksum, so a descriptor must end before it: starting from 82 there is room
    // at 82 and 100, but not at 118.
    for (unsigned at = end; at + 18 <= 127; at += 18) {
        timings += (cea[at] | cea[at + 1]) != 0 ? 1u : 0u;
    }
    shape.ceaBlocks = blocks;
    shape.ceaTimings = std::to_string(timings);
    return shape;
}

// "1-24, 78-85" -> 1 ... 24, 78 ... 85.
std::vector<unsigned> entriesOf(const std::string& text)
{
    std::vector<unsigned> entries;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        unsigned first = 0;
        unsigned last = 0;
        // The blank at the start of the format skips the space after a comma. Two numbers make a
        // range; with one, the loop below runs once for that number.
        const int got = std::sscanf(part.c_str(), " %u-%u", &first, &last);
        for (unsigned n = first; n <= (got == 2 ? last : first); ++n) {
            entries.push_back(n);
        }
    }
    return entries;
}

// One row serves all entries of the same shape. The thirteen entries with revision 1.4 also have
// bit 0 set in byte 24, and bit 7 of byte 20 is clear only in the analog entries 46 to 77. A new
// entry needs a place here, or the count at the end of the test fails.
const struct ShapeRow
{
    const char* entries;
    Shape shape;
} kShapes[] = {
    {"1-24, 78-85", {"1.3", 0x80, 0x06, 1, "-", "-", false}},
    {"25", {"1.4", 0x81, 0x07, 2, "-", "-", false}},
    {"26-42, 88-94",
     {"1.3", 0x80, 0x0E, 1, "video 1, audio 3, speaker 3, HDMI 8, preference 2", "0", false}},
    {"43",
     {"1.4", 0x82, 0x0F, 2, "video 28, audio 3, speaker 3, HDMI 8, preference 4", "1", false}},
    {"44, 45",
     {"1.4", 0x82, 0x0F, 2, "video 28, audio 30, speaker 3, HDMI 8, preference 4", "1", false}},
    {"46-76", {"1.3", 0x0A, 0x0E, 1, "-", "-", false}},
    {"77", {"1.4", 0x0A, 0x0F, 2, "-", "-", false}},
    {"86, 87",
     {"1.3", 0x80, 0x0E, 1, "video 1, audio 3, speaker 3, HDMI 15, preference 2", "0", false}},
    {"95-97, 104-113, 117, 119, 128",
     {"1.3", 0x80, 0x0E, 2, "video 1, audio 3, speaker 3, HDMI 8, preference 3", "0", false}},
    {"98, 99",
     {"1.3", 0x80, 0x0E, 1, "video 1, audio 3, speaker 3, HDMI 11, preference 3", "0", false}},
    {"100",
     {"1.3", 0x80, 0x0E, 2, "video 1, audio 3, speaker 3, HDMI 11, preference 3", "0", false}},
    {"101",
     {"1.4", 0x82, 0x0F, 2, "video 28, audio 3, speaker 3, HDMI 14, preference 4", "1", false}},
    {"102",
     {"1.4", 0x82, 0x0F, 2, "video 28, audio 30, speaker 3, HDMI 14, preference 4", "1", false}},
    {"103, 116, 132",
     {"1.3", 0x80, 0x0E, 1, "video 1, audio 3, speaker 3, HDMI 8, 4:2:0 video 2, preference 3", "0",
      false}},
    {"114, 115, 118",
     {"1.3", 0x80, 0x0E, 1, "video 1, audio 3, speaker 3, HDMI 8, preference 3", "0", false}},
    {"120",
     {"1.3", 0x80, 0x0E, 2, "video 1, audio 3, speaker 3, HDMI 8, HDMI Forum 7, preference 3", "0",
      false}},
    {"121, 124, 125",
     {"1.3", 0x80, 0x0E, 1, "video 1, audio 3, speaker 3, HDMI 8, HDMI Forum 7, preference 3", "0",
      false}},
    {"122",
     {"1.4", 0x82, 0x0F, 2,
      "video 13, audio 3, speaker 3, HDMI 8, HDMI Forum 7, 4:2:0 map 2, preference 4", "1", false}},
    {"123",
     {"1.4", 0x82, 0x0F, 2,
      "video 13, audio 30, speaker 3, HDMI 8, HDMI Forum 7, 4:2:0 map 2, preference 4", "1",
      false}},
    {"126",
     {"1.4", 0x82, 0x0F, 1,
      "video 18, audio 3, speaker 3, HDMI 8, HDMI Forum 7, 4:2:0 map 2, preference 4", "1", false}},
    {"127",
     {"1.4", 0x82, 0x0F, 1,
      "video 18, audio 30, speaker 3, HDMI 8, HDMI Forum 7, 4:2:0 map 2, preference 4", "1",
      false}},
    {"129",
     {"1.3", 0x80, 0x0E, 1,
      "video 1, audio 3, speaker 3, HDMI 8, HDMI Forum 7, 4:2:0 video 2, preference 3, HDR 3, "
      "colorimetry 3",
      "0", false}},
    {"130",
     {"1.4", 0x82, 0x0F, 2, "video 13, audio 3, speaker 3, HDMI 8, HDMI Forum 7, preference 3", "0",
      false}},
    {"131",
     {"1.4", 0x82, 0x0F, 2, "video 13, audio 30, speaker 3, HDMI 8, HDMI Forum 7, preference 3",
      "0", false}},
    {"133-136",
     {"1.3", 0x80, 0x0E, 1,
      "video 1, audio 30, speaker 3, HDMI 8, HDMI Forum 7, preference 2, HDR 3, colorimetry 3", "0",
      true}},
    {"137",
     {"1.3", 0x80, 0x0E, 2, "video 4, audio 3, speaker 3, HDMI 8, preference 5", "2", false}},
    {"138", {"1.3", 0x80, 0x06, 2, "-", "-", false}},
};

TEST(FactoryEdidGenerator, EveryEntryHasItsShape)
{
    std::set<unsigned> seen;
    for (const ShapeRow& row : kShapes) {
        for (unsigned n : entriesOf(row.entries)) {
            SCOPED_TRACE("entry " + std::to_string(n));
            // An entry listed in two rows fails here. Together with the checks after the loop, 138
            // different numbers from 1 to 138, this shows that no entry is left out.
            EXPECT_TRUE(seen.insert(n).second);
            const Shape shape = shapeOf(factoryImage(n));
            EXPECT_EQ(shape.revision, row.shape.revision);
            EXPECT_EQ(shape.byte20, row.shape.byte20);
            EXPECT_EQ(shape.byte24, row.shape.byte24);
            EXPECT_EQ(shape.baseTimings, row.shape.baseTimings);
            EXPECT_EQ(shape.ceaBlocks, row.shape.ceaBlocks);
            EXPECT_EQ(shape.ceaTimings, row.shape.ceaTimings);
            EXPECT_EQ(shape.displayId, row.shape.displayId);
        }
    }
    EXPECT_EQ(seen.size(), 138u);
    EXPECT_EQ(*seen.begin(), 1u);
    EXPECT_EQ(*seen.rbegin(), 138u);
}

TEST(FactoryEdidGenerator, UniversalHdmiAllMatchesItsDump)
{
    const EdidImage image = factoryImage(44);
    EXPECT_EQ(spacedHex(image.bytes, 256), spacedHex(FactoryDumps::kUniversalHdmiAll, 256));
    const unsigned char zero[128] = {};
    EXPECT_EQ(spacedHex(image.bytes + 256, 128), spacedHex(zero, 128));
}

TEST(FactoryEdidGenerator, Hdmi2WithDisplayIdMatchesItsDump)
{
    const EdidImage image = factoryImage(133);
    unsigned char cea[128] = {};
    // The 69 bytes are the 4-byte block header, eight data block headers and 57 bytes of payload,
    // in agreement with the lengths in the row for 133-136.
    std::memcpy(cea, FactoryDumps::kHdmi2CeaHead, sizeof(FactoryDumps::kHdmi2CeaHead));
    cea[127] = FactoryDumps::kHdmi2CeaChecksum;
    EXPECT_EQ(spacedHex(image.bytes + 128, 128), spacedHex(cea, 128));
    EXPECT_EQ(spacedHex(image.bytes + 256, 128), spacedHex(FactoryDumps::kHdmi2DisplayId, 128));
    // The count covers the CEA block only, not the DisplayID block behind it.
    EXPECT_EQ(image.bytes[126], 1);
}

TEST(FactoryEdidGenerator, EntryZeroClearsTheImage)
{
    EdidImage image;
    // Filled beforehand, so that the zeros can only come from the generator. Entry 0 is not
    // refused: it clears the whole image and returns true.
    std::memset(image.bytes, 0xAA, sizeof(image.bytes));
    FactoryEdidGenerator generator(kBxr, true);
    Edid edid = image.edid();
    EXPECT_TRUE(generator.getFactoryEdid(&edid, Descriptors::noFactoryEdid));
    const unsigned char zero[Edid::kSize] = {};
    EXPECT_EQ(std::memcmp(image.bytes, zero, sizeof(zero)), 0);
}

TEST(FactoryEdidGenerator, SingleLinkDviImage)
{
    EdidImage image = factoryImage(1);
    const unsigned char* b = image.bytes;
    EXPECT_EQ(b[18], 1);
    EXPECT_EQ(b[19], 3);
    EXPECT_EQ(b[20], 0x80);
    EXPECT_EQ(b[24], 0x06);
    EXPECT_EQ(spacedHex(b + 8, 10), "0B 12 00 00 00 00 00 00 00 14");
    EXPECT_EQ(spacedHex(b + 35, 3), "00 00 00");
    // 01 01 marks an unused standard timing.
    EXPECT_EQ(spacedHex(b + 38, 16), "01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01");
    const EdidDetailedTimingDescriptor dtd(image.at(54));
    EXPECT_EQ(dtd.getHorizontalAddressablePixelCnt(), 640);
    EXPECT_EQ(dtd.getVerticalAddressableLineCnt(), 480);
    EXPECT_EQ(dtd.getHorizontalImageSizeMm(), 640);
    EXPECT_EQ(dtd.getVerticalImageSizeMm(), 480);
    EXPECT_EQ(b[54 + 17], 0x18);
    EXPECT_EQ(spacedHex(b + 72, 18), "00 00 00 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // 59-61 Hz, 30-32 kHz and a clock of up to 30 MHz, stored as 3 because the unit is 10 MHz. The
    // line feed 0A ends the data and blanks fill the rest.
    EXPECT_EQ(spacedHex(b + 90, 18), "00 00 00 FD 00 3B 3D 1E 20 03 01 0A 20 20 20 20 20 20");
    EXPECT_EQ(spacedHex(b + 108, 5), "00 00 00 FC 00");
    // Eleven characters, a line feed and one blank fill the 13 bytes of text.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 113), 13), "D640x480p60\n ");
    EXPECT_EQ(b[126], 0);
    EXPECT_TRUE(image.edid().isHeaderAndChecksumValid());
    EXPECT_TRUE(image.edid().isValid());
}

TEST(FactoryEdidGenerator, EveryImageIsValidAndDeterministic)
{
    for (unsigned n = 1; n <= Descriptors::kLastFactoryEdid; ++n) {
        SCOPED_TRACE(n);
        const EdidImage clean = factoryImage(n);
        EdidImage dirty;
        // The generator must write every byte: what the buffer held before must not show in the
        // image.
        std::memset(dirty.bytes, 0xA5, sizeof(dirty.bytes));
        Edid edid = dirty.edid();
        ASSERT_TRUE(FactoryEdidGenerator(kBxr, true).getFactoryEdid(&edid, factoryEntry(n)));
        EXPECT_EQ(std::memcmp(clean.bytes, dirty.bytes, Edid::kSize), 0);
        EdidImage copy = clean;
        EXPECT_TRUE(copy.edid().isHeaderAndChecksumValid());
        EXPECT_TRUE(copy.edid().isValid());
        if (copy.edid().hasDisplayIdIgnoreExtensionCount()) {
            EXPECT_TRUE(DisplayIdStructure(copy.at(256)).isValid());
        }
    }
}

TEST(FactoryEdidGenerator, VesaCompatibilityChangesOnlyByte35)
{
    unsigned changed = 0;
    for (unsigned n = 1; n <= Descriptors::kLastFactoryEdid; ++n) {
        SCOPED_TRACE(n);
        const EdidImage plain = factoryImage(n);
        EdidImage vesa = factoryImage(n, true, true);
        const bool universal = Descriptors::getFeatures(factoryEntry(n)).isUniversal();
        for (unsigned i = 0; i < Edid::kSize; ++i) {
            // Byte 35 belongs to the established timings, where 0x20 announces 640x480 at 60 Hz.
            // The checksum in byte 127 changes with it, so that byte is left out here and checked
            // after the loop. A universal image must stay the same in all bytes.
            if (i == 35 && !universal) {
                EXPECT_EQ(plain.bytes[i], 0x00);
                EXPECT_EQ(vesa.bytes[i], 0x20);
            } else if (i != 127 || universal) {
                ASSERT_EQ(plain.bytes[i], vesa.bytes[i]) << "byte " << i;
            }
        }
        EXPECT_TRUE(vesa.edid().isHeaderAndChecksumValid());
        changed += universal ? 0u : 1u;
    }
    // 138 entries less the 13 universal ones.
    EXPECT_EQ(changed, 125u);

    // Turning it off again gives the plain image.
    FactoryEdidGenerator generator(kBxr, true);
    generator.setVesaPnPCompatibility(true);
    generator.setVesaPnPCompatibility(false);
    EdidImage image;
    Edid edid = image.edid();
    generator.getFactoryEdid(&edid, factoryEntry(1));
    EXPECT_EQ(image.bytes[35], 0x00);
}

TEST(FactoryEdidGenerator, NamesFromInterfaceAndFactoryNumber)
{
    const struct
    {
        unsigned edid;
        const char* name;
    } kCases[] = {{1, "BXRDVI_F1"},       {120, "BXRHDMI2_F137"}, {137, "BXRHDMI_F4294"},
                  {138, "BXRDVI_F42949"}, {46, "BXRVGA_F50"},     {85, "BXRDVIDL_F97"},
                  {44, "Univ_HDMI_ALL"},  {77, "Univ_Analog"}};
    for (const auto& c : kCases) {
        // With false the name is built from maker, interface and factory number and cut at 13
        // characters: entry 137 has the number 4294967295, of which "BXRHDMI_F4294" keeps four
        // digits. The universal entries keep their catalogue name.
        EdidImage image = factoryImage(c.edid, false);
        unsigned char name[EdidStringDescriptor::kPrintSize];
        const EdidStringDescriptor descriptor(image.at(108));
        EXPECT_EQ(descriptor.getType(), EdidStringDescriptor::monitorName);
        descriptor.printString(name);
        EXPECT_STREQ(reinterpret_cast<const char*>(name), c.name) << c.edid;
        EXPECT_TRUE(image.edid().isHeaderAndChecksumValid()) << c.edid;
    }
}

// The wide timing has no descriptor form, so 640x480 takes its place in the base block. It still
// sets the range limits and comes first, as the preferred timing, in the DisplayID block.
TEST(FactoryEdidGenerator, DisplayIdEntriesKeepTheWideTimingForDisplayId)
{
    for (unsigned n = 133; n <= 136; ++n) {
        SCOPED_TRACE(n);
        EdidImage image = factoryImage(n);
        const Timings::DetailedTiming_t* wide =
            Timings::getTimingInfo(Descriptors::getTimings(factoryEntry(n))[0].timing);
        const EdidDetailedTimingDescriptor first(image.at(54));
        EXPECT_EQ(first.getHorizontalAddressablePixelCnt(), 640);
        EXPECT_EQ(image.bytes[75], 0x10);  // descriptor 1 is the dummy
        const EdidDisplayRangeLimitsAndTimingDescriptor limits(image.at(90));
        const unsigned total =
            (wide->hActive + wide->hBlank + 0u) * (wide->vActive + wide->vBlank + 0u);
        const unsigned refresh = wide->pixelClock * 10000u / total;
        EXPECT_EQ(limits.getVerticalMinimumRateHz(), refresh - 1);
        EXPECT_EQ(limits.getVerticalMaximumRateHz(), refresh + 1);
        const CeaExtension cea(image.edid().getExtensionData());
        // The CEA block does not mention the wide timing either: its video list holds just VIC 1,
        // and no format is counted as native.
        EXPECT_EQ(cea.getNativeFormatCount(), 0);
        EXPECT_EQ(cea.getVideoDataBlock(0).getVideoDescriptorCount(), 1u);
        EXPECT_EQ(cea.getVideoDataBlock(0).getVic(0), 1);
        const DisplayIdDetailedTimingDataBlock timings =
            DisplayIdStructure(image.at(256)).getDetailedTimingDataBlock();
        ASSERT_EQ(timings.getDetailedTimingDescriptorCount(), 2u);
        EXPECT_TRUE(timings.getDetailedTimingDescriptor(0).isPreferredDetailedTiming());
        EXPECT_EQ(timings.getDetailedTimingDescriptor(0).getHorizontalActivePixels(),
                  wide->hActive);
        EXPECT_FALSE(timings.getDetailedTimingDescriptor(1).isPreferredDetailedTiming());
        EXPECT_EQ(timings.getDetailedTimingDescriptor(1).getHorizontalActivePixels(), 640);
    }
}

TEST(FactoryEdidGenerator, HdmiClockOfA4096TimingWithoutDescriptor)
{
    EdidImage image = factoryImage(126);
    const CeaExtension cea(image.edid().getExtensionData());
    // The HDMI block speaks for clocks up to 340 MHz only, so the 600 MHz must stand in the HDMI
    // Forum block.
    EXPECT_EQ(cea.getHdmiVendorSpecificDataBlock(0).getMaxTmdsClockMhz(), 165);
    EXPECT_EQ(cea.getHdmiForumVendorSpecificDataBlock().getMaxCharacterRate(), 600);
}

TEST(FactoryEdidGenerator, TestEntriesWithFourTimings)
{
    // The base block takes two timings, at 54 and 72. Entry 138 has no CEA block, so its third and
    // fourth timing do not appear; the blanking of 280 and 720 pixels tells the two that do apart.
    EdidImage dvi = factoryImage(138);
    EXPECT_EQ(EdidDetailedTimingDescriptor(dvi.at(54)).getPixelClock(), 14850);
    EXPECT_EQ(EdidDetailedTimingDescriptor(dvi.at(54)).getHorizontalBlankingPixelCnt(), 280);
    EXPECT_EQ(EdidDetailedTimingDescriptor(dvi.at(72)).getHorizontalBlankingPixelCnt(), 720);
    EXPECT_EQ(dvi.bytes[126], 0);

    EdidImage hdmi = factoryImage(137);
    const CeaExtension cea(hdmi.edid().getExtensionData());
    // With a CEA block, the third and fourth timing go there.
    ASSERT_EQ(cea.getValidDetailedTimingCount(), 2u);
    EXPECT_EQ(cea.getDetailedTimingDescriptor(0).getHorizontalAddressablePixelCnt(), 1280);
    EXPECT_EQ(cea.getDetailedTimingDescriptor(0).getPixelClock(), 7425);
    EXPECT_EQ(cea.getDetailedTimingDescriptor(1).getHorizontalAddressablePixelCnt(), 640);
}

TEST(FactoryEdidGenerator, RefusedListsAndTables)
{
    FactoryEdidGenerator generator(kBxr, true);
    EdidImage image;
    std::memset(image.bytes, 0xAA, sizeof(image.bytes));
    Edid edid = image.edid();

    const Descriptors::TimingAndColorspace_t empty[] = {{}};
    // This list holds just its terminator. It and the null list are refused before anything is
    // written, so both ends of the image keep 0xAA.
    EXPECT_FALSE(generator.getFactoryEdid(&edid, empty, FactoryEdidFeatures(0x0644), kBxr, 1));
    EXPECT_FALSE(generator.getFactoryEdid(&edid, nullptr, FactoryEdidFeatures(0x0644), kBxr, 1));
    EXPECT_EQ(image.bytes[0], 0xAA);
    EXPECT_EQ(image.bytes[383], 0xAA);

    // A list whose timings all lack a descriptor form.
    const Descriptors::TimingAndColorspace_t tooWide[] = {{104}, {108, Descriptors::kOnly420}, {}};
    // Timing 104 has no descriptor form and 108 is marked kOnly420, so neither serves as a base
    // block timing. This refusal comes after the header was written: a caller must go by the
    // return value and cannot expect an unchanged image.
    EXPECT_FALSE(generator.getFactoryEdid(&edid, tooWide, FactoryEdidFeatures(0x0644), kBxr, 1));
    EXPECT_TRUE(edid.isHeaderValid());

    EXPECT_FALSE(generator.getFactoryEdid(nullptr, factoryEntry(1)));
    EXPECT_FALSE(generator.getFactoryEdid(&edid, zarnFactoryEdidCount, zarnFactoryEdidTable,
                                          zarnFactoryEdidCount));
    EXPECT_FALSE(generator.getFactoryEdid(&edid, 0, nullptr, 5));
    // The index counts from 0 within the table: place 43 holds entry 44, whose image must result.
    ASSERT_TRUE(generator.getFactoryEdid(&edid, 43, zarnFactoryEdidTable, zarnFactoryEdidCount));
    const EdidImage universal = factoryImage(44);
    EXPECT_EQ(std::memcmp(image.bytes, universal.bytes, Edid::kSize), 0);
}

TEST(CeaExtensionGenerator, BuildsTheBlockOfAnEntry)
{
    const CeaExtensionGenerator generator;
    unsigned char block[CeaExtension::kBlockSize];
    CeaExtension cea(block);
    // Entry 139 is past the end and has an empty list, which is refused. For entry 44 the block
    // must match the dump to its last byte, so the checksum is part of this generator's work.
    EXPECT_FALSE(generator.getFactoryCeaExtension(&cea, factoryEntry(139)));
    ASSERT_TRUE(generator.getFactoryCeaExtension(&cea, factoryEntry(44)));
    EXPECT_EQ(spacedHex(block, 128), spacedHex(FactoryDumps::kUniversalHdmiAll + 128, 128));
}

TEST(DetailedTimingGenerator, SyncFlagsAndRefusals)
{
    // In the flag byte 0x18 is separate digital sync, 0x02 adds a positive horizontal and 0x04 a
    // positive vertical polarity, and 0x80 marks interlaced. So 0x9A = 0x80 + 0x18 + 0x02 is
    // interlaced with only the horizontal sync positive.
    const struct
    {
        unsigned timing;
        unsigned char flags;
    } kCases[] = {{119, 0x18}, {3, 0x1E}, {152, 0x1A}, {157, 0x1C}, {4, 0x9E}, {50, 0x9A}};
    const DetailedTimingGenerator generator;
    for (const auto& c : kCases) {
        unsigned char bytes[EdidDetailedTimingDescriptor::kSize];
        std::memset(bytes, 0xFF, sizeof(bytes));
        EdidDetailedTimingDescriptor dtd(bytes);
        ASSERT_TRUE(generator.getDetailedTiming(&dtd, static_cast<Timings::Timing_t>(c.timing)));
        EXPECT_EQ(bytes[17], c.flags) << c.timing;
        EXPECT_EQ(bytes[15], 0);
        EXPECT_EQ(bytes[16], 0);
    }
    // 104 and 187 are known but have no descriptor form; 188 and 255 are not known at all. Both
    // kinds are refused alike.
    for (unsigned timing : {104u, 187u, 188u, 255u}) {
        unsigned char bytes[EdidDetailedTimingDescriptor::kSize] = {};
        EdidDetailedTimingDescriptor dtd(bytes);
        EXPECT_FALSE(generator.getDetailedTiming(&dtd, static_cast<Timings::Timing_t>(timing)));
        EXPECT_FALSE(dtd.isValid());
    }
    // Timing 0 has a descriptor form, so this refusal is due to the target: the shared dummy bytes
    // must not be overwritten.
    EdidDetailedTimingDescriptor shared(CeaExtension::dummyDescriptorBytes());
    EXPECT_FALSE(generator.getDetailedTiming(&shared, 0));
    EXPECT_FALSE(generator.getDetailedTiming(nullptr, 0));
}

TEST(RangeLimitsGenerator, UniversalLimits)
{
    // Byte 9 holds the clock limit in steps of 10 MHz, rounded up, and the upper six bits of byte
    // 12 take quarters of a megahertz off again. For 165 that is 0x11 = 170 MHz, less the 20
    // quarters, or 5 MHz, in 0x50. The top three bits of byte 15 are the preferred ratio, and the
    // last byte is the preferred rate.
    const struct
    {
        Timings::DetailedTiming_t timing;
        unsigned short clockClass;
        const char* bytes;
    } kCases[] = {
        {*Timings::getTimingInfo(19), 165, "00 00 00 FD 00 0F 78 0F FF 11 04 11 50 00 F8 38 F0 3C"},
        // 4:3, 300 MHz with correction 12.
        {*Timings::getTimingInfo(126), 297,
         "00 00 00 FD 00 0F 78 0F FF 1E 04 11 30 00 F8 18 F0 3C"},
        // 5:4 at 75 Hz, 600 MHz with correction 24.
        {*Timings::getTimingInfo(138), 594,
         "00 00 00 FD 00 0F 78 0F FF 3C 04 11 60 00 F8 78 F0 4B"},
        // 15:9, 16:10, and 4096x2160 that is none of the ratios (16:9).
        {*Timings::getTimingInfo(130), 165,
         "00 00 00 FD 00 0F 78 0F FF 11 04 11 50 00 F8 98 F0 3C"},
        {*Timings::getTimingInfo(146), 165,
         "00 00 00 FD 00 0F 78 0F FF 11 04 11 50 00 F8 58 F0 3C"},
        {*Timings::getTimingInfo(113), 594,
         "00 00 00 FD 00 0F 78 0F FF 3C 04 11 60 00 F8 38 F0 3C"},
        // 60.5 Hz rounds down, 61 Hz stays.
        {{100, 0, 0, 0, 200, 0, 0, 0, 121, 0x02},
         165,
         "00 00 00 FD 00 0F 78 0F FF 11 04 11 50 00 F8 38 F0 3C"},
        {{100, 0, 0, 0, 200, 0, 0, 0, 122, 0x02},
         165,
         "00 00 00 FD 00 0F 78 0F FF 11 04 11 50 00 F8 38 F0 3D"},
    };
    const RangeLimitsGenerator generator;
    for (const auto& c : kCases) {
        unsigned char bytes[18];
        std::memset(bytes, 0xFF, sizeof(bytes));
        EdidDisplayRangeLimitsAndTimingDescriptor limits(bytes);
        // The last two records have a total of 100 x 200 = 20000, so the clock 121 gives 1210000 /
        // 20000 = 60.5 Hz, written as 0x3C, and 122 gives 61 Hz, written as 0x3D.
        EXPECT_TRUE(generator.generateUniversalRangeLimits(&limits, &c.timing, c.clockClass));
        EXPECT_EQ(spacedHex(bytes, 18), c.bytes) << c.timing.hActive << "x" << c.timing.vActive;
    }
}

TEST(RangeLimitsGenerator, TimingLimits)
{
    const RangeLimitsGenerator generator;
    unsigned char bytes[18] = {};
    EdidDisplayRangeLimitsAndTimingDescriptor limits(bytes);
    ASSERT_TRUE(generator.generateRangeLimits(&limits, 119));
    EXPECT_EQ(spacedHex(bytes, 18), "00 00 00 FD 00 3B 3D 1E 20 03 01 0A 20 20 20 20 20 20");
    // Interlaced: the field rate, 59-61 Hz for 1080i60.
    ASSERT_TRUE(generator.generateRangeLimits(&limits, 4));
    EXPECT_EQ(limits.getVerticalMinimumRateHz(), 59);
    EXPECT_EQ(limits.getVerticalMaximumRateHz(), 61);
    // Timings without descriptor form have limits too.
    EXPECT_TRUE(generator.generateRangeLimits(&limits, 187));
    unsigned char untouched[18] = {};
    EdidDisplayRangeLimitsAndTimingDescriptor refused(untouched);
    EXPECT_FALSE(generator.generateRangeLimits(&refused, 188));
    EXPECT_FALSE(generator.generateRangeLimits(&refused, 255));
    EXPECT_FALSE(generator.generateRangeLimits(nullptr, 0));
    // Byte 3 would hold the tag 0xFD if a refused call had written its descriptor.
    EXPECT_EQ(untouched[3], 0);
}

// Debian's edid-decode reads every product image without a checksum
// complaint; exactly the DisplayID entries carry a third block it names.
// Its conformity verdict is no criterion.
TEST(FactoryEdidGenerator, AnIndependentDecoderReadsEveryProductImage)
{
    const std::set<unsigned> kWithDisplayId = {133, 134, 135, 136};
    const EdidDecode::TempDirectory directory;
    ASSERT_FALSE(directory.path().empty());
    for (unsigned i = 0; i < zarnFactoryEdidCount; ++i) {
        const unsigned n = zarnFactoryEdidTable[i];
        const EdidImage image = factoryImage(n);
        std::string output;
        const std::string name =
            "F" + std::to_string(Descriptors::getFactoryIndex(factoryEntry(n)));
        EXPECT_EQ(EdidDecode::run(directory.path(), name, image.bytes, Edid::kSize, &output), 0)
            << name << ":\n"
            << output;
        // edid-decode prints this text next to a checksum that is wrong.
        EXPECT_EQ(output.find("(should be"), std::string::npos) << name << ":\n" << output;
        // The heading is searched word for word, so a decoder that words it differently makes
        // entries 133 to 136 fail.
        const bool displayId =
            output.find("Block 2, DisplayID Extension Block") != std::string::npos;
        EXPECT_EQ(displayId, kWithDisplayId.count(n) == 1) << name << ":\n" << output;
    }
}

}  // namespace
