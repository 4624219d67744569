/*
 * Checks the DisplayID extension block and its data blocks against worked byte values. The section
 * tests run on DisplayIdBlock, a zeroed local block whose structure() hands out a view of its own
 * bytes, so a call on the view can be followed by a look at the raw bytes. Bytes 0 to 4 are the
 * header, data blocks start at byte 5, byte 126 holds the section checksum and byte 127 that of
 * the whole block. The last tests take the timing descriptor, the timing block and the product
 * block on their own, with limits on the room they may use.
 */
#include "EdidTestImages.h"

#include "edid/DisplayIdStructure.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The view from structure() works on this object's bytes, so the object has to outlive it.
struct DisplayIdBlock
{
    unsigned char bytes[DisplayIdStructure::kBlockSize] = {};

    DisplayIdStructure structure() { return DisplayIdStructure(bytes); }
    // Both ends are included and the total is cut to eight bits, so a range that checks out gives
    // 0.
    unsigned sum(unsigned from, unsigned to) const
    {
        unsigned total = 0;
        for (unsigned i = from; i <= to; ++i) {
            total += bytes[i];
        }
        return total & 0xFFu;
    }
};

TEST(DisplayIdStructure, InitializedBlockIsValid)
{
    DisplayIdBlock block;
    DisplayIdStructure section = block.structure();
    section.initialize();
    EXPECT_EQ(block.bytes[0], 0x70);
    EXPECT_EQ(block.bytes[1], 0x12);
    // 5 header bytes and 121 payload bytes end at byte 125, just before the two checksums.
    EXPECT_EQ(block.bytes[2], 121);
    EXPECT_EQ(section.getVersion(), 0x12);
    EXPECT_TRUE(section.isChsumValid());
    EXPECT_TRUE(section.isValid());
    // The section sum leaves out the tag in byte 0, while the block sum takes it in.
    EXPECT_EQ(block.sum(1, 126), 0u);
    EXPECT_EQ(block.sum(0, 127), 0u);
    // A product block has tag 0, just like unused bytes, so the look-up cannot go by the tag
    // alone.
    EXPECT_FALSE(section.hasDataBlock(DisplayIdDataBlockBase::productIdentification));
}

// Bytes 1 to 125 add up to 0, so byte 126 stays 0, and 0x70 + 0x90 = 0x100 wraps the whole block
// to 0. Byte 126 has to be settled first, because the block sum includes it.
TEST(DisplayIdStructure, ChecksumOfAZeroSection)
{
    DisplayIdBlock block;
    block.bytes[0] = 0x70;
    block.structure().recalculateChsum();
    EXPECT_EQ(block.bytes[126], 0);
    EXPECT_EQ(block.bytes[127], 0x90);
}

// Each case starts from a valid empty section and edits the version and the first data block's tag
// (byte 5) and length (byte 7). With the checksum redone, a refusal can come from the edited field
// alone.
TEST(DisplayIdStructure, ValidityNeedsTagVersionChecksumAndNoEmptyPlaceBlocks)
{
    struct Case
    {
        const char* what;
        unsigned version;
        unsigned firstTag;
        unsigned firstLength;
        bool fixChecksum;
        bool valid;
    } cases[] = {
        {"version 0x13", 0x13, 0x00, 0, true, false},
        {"tag 0xFF with payload", 0x12, 0xFF, 4, true, false},
        {"tag 0xFF without payload", 0x12, 0xFF, 0, true, true},
        {"product block", 0x12, 0x00, 12, true, true},
        {"bad checksum", 0x12, 0x00, 12, false, false},
    };
    for (const Case& c : cases) {
        DisplayIdBlock block;
        DisplayIdStructure section = block.structure();
        section.initialize();
        block.bytes[1] = static_cast<unsigned char>(c.version);
        block.bytes[5] = static_cast<unsigned char>(c.firstTag);
        block.bytes[7] = static_cast<unsigned char>(c.firstLength);
        // Without this step the length 12 written above leaves both sums 12 too high, which is the
        // bad checksum case.
        if (c.fixChecksum) {
            section.recalculateChsum();
        }
        EXPECT_EQ(section.isValid(), c.valid) << c.what;
    }
}

// The payload has 121 bytes, but blocks may fill 120: 117 + 3 = 120 is accepted, 118 + 3 = 121 is
// refused with error 2 and leaves the target byte as it was.
TEST(DisplayIdStructure, AddDataBlockKeepsOneByteOfTheRoomFree)
{
    struct Case
    {
        unsigned used;
        bool accepted;
    } cases[] = {{117, true}, {118, false}, {0, true}};
    for (const Case& c : cases) {
        DisplayIdBlock block;
        DisplayIdStructure section = block.structure();
        section.initialize();
        unsigned char filler[DisplayIdDataBlockBase::kMaxSize] = {};
        // An empty section needs no filler block, and 0 - 3 would wrap round as a length.
        if (c.used > 0) {
            DisplayIdDataBlockBase big(filler);
            big.initialize(0x7F);
            // The content length leaves out the block's three header bytes: 117 used bytes are 114
            // of content.
            big.setContentLength(static_cast<unsigned char>(c.used - 3));
            ASSERT_FALSE(section.addDataBlock(big).hasError());
        }
        unsigned char small[3] = {0x7E, 0x00, 0x00};
        const unsigned char before = block.bytes[5 + c.used];
        const ErrorCode result = section.addDataBlock(DisplayIdDataBlockBase(small));
        EXPECT_EQ(result.getLastError(), c.accepted ? 0u : 2u) << c.used;
        EXPECT_EQ(block.bytes[5 + c.used], c.accepted ? 0x7E : before) << c.used;
        EXPECT_TRUE(section.isChsumValid());
    }
}

// The section of factory entry 133, built as the generator builds it.
TEST(DisplayIdStructure, BuildsTheFactorySectionOfAWideTiming)
{
    unsigned char image[Edid::kSize] = {};
    EdidTestImages::buildHdmi2WithDisplayId(Edid(image));
    DisplayIdBlock block;
    // The DisplayID section is the third block of the image, after the base block and the first
    // extension.
    std::memcpy(block.bytes, image + 2 * Edid::kBlockSize, sizeof(block.bytes));
    DisplayIdStructure section = block.structure();
    const unsigned char expected[] = {
        0x70, 0x12, 0x79, 0x03, 0x00, 0x00, 0x00, 0x0F, 0x42, 0x58, 0x52, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x42, 0x58, 0x52, 0x03, 0x00, 0x28, 0xEF, 0x58,
        0x00, 0x88, 0xFF, 0x13, 0x4F, 0x00, 0x07, 0x80, 0x1F, 0x00, 0x9F, 0x05, 0x14, 0x00,
        0x06, 0x00, 0x07, 0x00, 0xD5, 0x09, 0x00, 0x08, 0x7F, 0x02, 0x9F, 0x00, 0x0F, 0x00,
        0x5F, 0x00, 0xDF, 0x01, 0x2C, 0x00, 0x09, 0x00, 0x01, 0x00};
    // The 66 bytes are 5 of header, 18 of product block (3 + 12 + 3 letters of name) and 43 of
    // timing block (3 + two descriptors of 20). The checksum below also covers the rest.
    EXPECT_EQ(std::memcmp(block.bytes, expected, sizeof(expected)), 0);
    EXPECT_EQ(block.bytes[126], 0x38);
    EXPECT_EQ(block.bytes[127], 0x90);
    EXPECT_TRUE(section.isValid());

    ASSERT_TRUE(section.hasDataBlock(DisplayIdDataBlockBase::typeIDetailedTiming));
    // Offsets count from the first data block, so 18 means byte 23 of the block.
    EXPECT_EQ(section.getDataBlockOffset(DisplayIdDataBlockBase::typeIDetailedTiming), 18u);
    const DisplayIdTypeIDetailedTimingDescriptor preferred =
        section.getDetailedTimingDataBlock().getPreferredDetailedTimingDescriptor();
    EXPECT_TRUE(preferred.isPreferredDetailedTiming());
    EXPECT_EQ(preferred.getHorizontalActivePixels(), 5120);
    EXPECT_EQ(preferred.getVerticalActiveLines(), 1440);
    // The clock is stored low byte first and less one: EF 58 00 is 22767, read as 22768.
    EXPECT_EQ(preferred.getPixelClock(), 22768u);
    EXPECT_EQ(preferred.getHorizontalSyncPolarity(),
              DisplayIdTypeIDetailedTimingDescriptor::positive);
    EXPECT_EQ(preferred.getVerticalSyncPolarity(),
              DisplayIdTypeIDetailedTimingDescriptor::negative);
    EXPECT_EQ(preferred.getAspectRatio(),
              DisplayIdTypeIDetailedTimingDescriptor::ratioFromActivePixels);
    EXPECT_EQ(section.getDetailedTimingDataBlock()
                  .getDetailedTimingDescriptor(1)
                  .getHorizontalActivePixels(),
              640);

    DisplayIdProductIdentificationDataBlock found = section.getProductIdentificationDataBlock();
    unsigned char name[8];
    unsigned char length = 0;
    // The name has three letters, so a buffer of two is refused instead of getting a shortened
    // name.
    EXPECT_TRUE(found.getProductName(name, &length, 2).hasError());
    ASSERT_FALSE(found.getProductName(name, &length, sizeof(name)).hasError());
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::memcmp(name, "BXR", 3), 0);
}

// Offset 0 is the answer both for a missing block and for one that comes first, so a caller has to
// ask hasDataBlock before trusting the look-up. The view then lies over byte 5, and zeros read as
// a width of 1.
TEST(DisplayIdStructure, LookUpsWithoutTheBlockLieOverTheFirstOne)
{
    DisplayIdBlock block;
    DisplayIdStructure section = block.structure();
    section.initialize();
    EXPECT_EQ(section.getDataBlockOffset(DisplayIdDataBlockBase::typeIDetailedTiming), 0u);
    EXPECT_EQ(section.getDetailedTimingDataBlock().getBase().getData(), block.bytes + 5);
    const DisplayIdTypeIDetailedTimingDescriptor none =
        section.getDetailedTimingDataBlock().getPreferredDetailedTimingDescriptor();
    EXPECT_FALSE(none.isPreferredDetailedTiming());
    EXPECT_EQ(none.getHorizontalActivePixels(), 1);
}

// Sizes and the clock are stored less one, so a blank descriptor reads 1, not 0. An offset shares
// its 16 bits with the sync polarity in the top bit, and setting one must keep the other.
TEST(DisplayIdTypeIDetailedTimingDescriptor, StoredMinusOne)
{
    DisplayIdTypeIDetailedTimingDescriptor descriptor;
    EXPECT_EQ(descriptor.getHorizontalActivePixels(), 1);
    EXPECT_EQ(descriptor.getPixelClock(), 1u);
    descriptor.setHorizontalSyncPolarity(DisplayIdTypeIDetailedTimingDescriptor::positive);
    descriptor.setHorizontalOffset(1);
    EXPECT_EQ(descriptor.getData()[8], 0x00);
    EXPECT_EQ(descriptor.getData()[9], 0x80);
    EXPECT_EQ(descriptor.getHorizontalOffset(), 1);
    descriptor.setVerticalOffset(0x8001);  // 15 bits only: the polarity stays
    EXPECT_EQ(descriptor.getVerticalSyncPolarity(),
              DisplayIdTypeIDetailedTimingDescriptor::negative);
    EXPECT_EQ(descriptor.getVerticalOffset(), 1);
    // Zero has to come back as 0 although a stored 0 reads as 1, so the value wraps round both
    // ways.
    descriptor.setVerticalBlankLines(0);
    EXPECT_EQ(descriptor.getVerticalBlankLines(), 0);
    // A null timing is tolerated, and the offset still reads 1.
    descriptor.fillWithFactoryTiming(nullptr);
    EXPECT_EQ(descriptor.getHorizontalOffset(), 1);
    descriptor.setScanningType(DisplayIdTypeIDetailedTimingDescriptor::interlaced);
    descriptor.setStereo3dSupport(DisplayIdTypeIDetailedTimingDescriptor::monoOrStereo);
    // Both settings live in byte 3, so the second setter has to keep the bits of the first.
    EXPECT_EQ(descriptor.getData()[3], 0x50);
    EXPECT_EQ(descriptor.getStereo3dSupport(),
              DisplayIdTypeIDetailedTimingDescriptor::monoOrStereo);
}

TEST(DisplayIdDataBlocks, RoomLimits)
{
    unsigned char bytes[DisplayIdDataBlockBase::kMaxSize] = {};
    DisplayIdDetailedTimingDataBlock timings(bytes);
    timings.initialize();
    unsigned added = 0;
    // The loop ends on the first refusal: 12 descriptors take 240 bytes, a thirteenth would need
    // 260.
    while (
        !timings.addDetailedTimingDescriptor(DisplayIdTypeIDetailedTimingDescriptor()).hasError()) {
        ++added;
    }
    EXPECT_EQ(added, 12u);  // the payload length is one byte
    EXPECT_TRUE(timings.isValid());
    EXPECT_EQ(timings.getDetailedTimingDescriptorCount(), 12u);

    // In a room of 50 bytes two descriptors end at 3 + 40 = 43, while a third would need 63.
    DisplayIdDetailedTimingDataBlock bounded(DisplayIdDataBlockBase(bytes, 50));
    bounded.initialize();
    EXPECT_FALSE(
        bounded.addDetailedTimingDescriptor(DisplayIdTypeIDetailedTimingDescriptor()).hasError());
    EXPECT_FALSE(
        bounded.addDetailedTimingDescriptor(DisplayIdTypeIDetailedTimingDescriptor()).hasError());
    EXPECT_TRUE(
        bounded.addDetailedTimingDescriptor(DisplayIdTypeIDetailedTimingDescriptor()).hasError());
    bytes[2] = 60;  // claims three descriptors in a room of two
    // The third descriptor would run past the room, so a blank one comes back, whose clock reads
    // 1.
    EXPECT_EQ(bounded.getDetailedTimingDescriptor(2).getPixelClock(), 1u);

    unsigned char productBytes[DisplayIdDataBlockBase::kMaxSize] = {};
    DisplayIdProductIdentificationDataBlock product(productBytes);
    product.initialize();
    unsigned char name[240] = {};
    // 12 fixed bytes and 236 of name give the largest payload, 248. One letter more is refused and
    // the old length stays.
    EXPECT_EQ(product.setProductName(name, 237).getLastError(), 1u);
    EXPECT_EQ(productBytes[2], 12);
    EXPECT_FALSE(product.setProductName(name, 236).hasError());
    EXPECT_EQ(productBytes[2], 248);
    // The length byte still claims 248, but the room ends after byte 4. The vendor ID needs bytes
    // 3 to 5 and the year lies further on, so both calls must fail.
    DisplayIdProductIdentificationDataBlock nearEnd(DisplayIdDataBlockBase(productBytes, 5));
    unsigned char vendor[3];
    EXPECT_TRUE(nearEnd.getVendorId(vendor).hasError());
    EXPECT_TRUE(nearEnd.setYearOfManufacture(20).hasError());
}

}  // namespace
