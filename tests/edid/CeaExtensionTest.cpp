/*
 * Checks how a CEA extension block is set up, searched and filled, and how the short audio and
 * video descriptors encode their fields. Data blocks start at byte 4 and run one after another
 * until the offset in byte 2, where the detailed timings begin; the tests change that offset to
 * move the border between the two areas. The tests work on raw bytes in a CeaBlock and look at
 * them through a CeaExtension, so changes on either side are seen by the other. Lookups that find
 * nothing give views of shared zero bytes, which must stay zero whatever is called on them.
 */
#include "EdidImage.h"

#include "edid/CeaExtension.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds the zero-filled bytes of one extension. Each call to cea() gives a new view of these same
// bytes, so a view must not outlive its CeaBlock.
struct CeaBlock
{
    unsigned char bytes[CeaExtension::kBlockSize] = {};

    CeaExtension cea() { return CeaExtension(bytes); }
    // Writes the values one after another from the offset on, each cut to a byte. There is no
    // range check: the caller has to keep them inside the block.
    void put(unsigned offset, std::initializer_list<unsigned> values)
    {
        for (unsigned value : values) {
            bytes[offset++] = static_cast<unsigned char>(value);
        }
    }
};

// Byte 2 is the start of the timing area, 127 minus 18 per slot: one slot gives 109 and six give
// 19. Zero slots store 0, which means no timing area. Seven slots would start at byte 1, inside
// the header, so the call is refused and writes nothing.
TEST(CeaExtension, InitializeWithDetailedTimingSlots)
{
    struct Case
    {
        unsigned slots;
        bool accepted;
        unsigned char byte2;
        unsigned slotCount;
    } cases[] = {{0, true, 0, 0}, {1, true, 109, 1}, {6, true, 19, 6}, {7, false, 0x55, 0}};
    for (const Case& c : cases) {
        CeaBlock block;
        // A nonzero fill shows both effects: an accepted call clears byte 100, a refused one
        // leaves the 0x55.
        std::memset(block.bytes, 0x55, sizeof(block.bytes));
        CeaExtension cea = block.cea();
        EXPECT_EQ(cea.initialize(c.slots), c.accepted) << c.slots;
        EXPECT_EQ(block.bytes[2], c.byte2) << c.slots;
        if (c.accepted) {
            EXPECT_EQ(block.bytes[0], 0x02);
            EXPECT_EQ(block.bytes[1], 3);
            EXPECT_EQ(cea.getDetailedTimingSlotCount(), c.slotCount);
            EXPECT_EQ(block.bytes[100], 0);
        } else {
            EXPECT_EQ(block.bytes[0], 0x55);
        }
    }
}

// With byte 2 at 0 the data block area reaches up to byte 127, the last byte of the extension,
// which holds the checksum.
TEST(CeaExtension, EmptyBlockHasNoDataBlocksAndFreeSpaceAtByteFour)
{
    CeaBlock block;
    CeaExtension cea = block.cea();
    ASSERT_TRUE(cea.initialize(0));
    for (unsigned tag = 1; tag <= 7; ++tag) {
        EXPECT_EQ(cea.getDataBlockCount(static_cast<CeaDataBlockBase::CeaDataBlockTag_t>(tag)), 0u);
    }
    EXPECT_EQ(cea.getFreeSpaceForDataBlock(), block.bytes + 4);
    EXPECT_EQ(cea.getDetailedTimingSlotCount(), 0u);
    EXPECT_EQ(cea.getFirstByteAfterDataBlocks(), block.bytes + 127);
}

// The audio block fills bytes 4 to 7 and the video block bytes 8 to 12, so the first free byte is
// 13.
TEST(CeaExtension, FreeSpaceAndDetailedTimingAreaBehindTheLastBlock)
{
    CeaBlock block;
    CeaExtension cea = block.cea();
    ASSERT_TRUE(cea.initialize(0));
    block.put(4, {0x23, 0x09, 0x07, 0x07, 0x44, 0x90, 0x04, 0x03, 0x02});
    EXPECT_EQ(cea.getFreeSpaceForDataBlock(), block.bytes + 13);
    EXPECT_EQ(cea.getDataBlock(CeaDataBlockBase::video, 0), block.bytes + 8);
    // Moves the start of the timing area to the first free byte. This leaves (127 - 13) / 18 = 6
    // whole slots, and no room for a further data block.
    cea.setDetailedTimingAreaStartToMinimum();
    EXPECT_EQ(block.bytes[2], 13);
    EXPECT_EQ(cea.getDetailedTimingSlotCount(), 6u);
    EXPECT_EQ(cea.getFreeSpaceForDataBlock(), nullptr);
    // With the timing area starting at byte 4 the data block area is empty. The old bytes are
    // still there but are no longer found.
    block.bytes[2] = 4;
    EXPECT_EQ(cea.getFreeSpaceForDataBlock(), nullptr);
    EXPECT_EQ(cea.getDataBlockCount(CeaDataBlockBase::audio), 0u);
}

// The walk steps from header to header and stops at the first one it cannot accept; it does not
// skip ahead, so blocks behind that header are not counted. In the second case the reserved tag 6
// hides the video block that follows.
TEST(CeaExtension, WalkEndsAtZeroOrReservedTagsAndAtTheAreaEnd)
{
    struct Case
    {
        const char* what;
        unsigned dtdOffset;
        std::initializer_list<unsigned> blocks;
        unsigned audio;
        unsigned video;
    } cases[] = {
        {"two blocks", 0, {0x23, 1, 2, 3, 0x41, 16}, 1, 1},
        {"tag 6 at byte 4", 0, {0xC1, 0, 0x41, 16}, 0, 0},
        {"zero header between", 0, {0x41, 16, 0x00, 0x41, 4}, 0, 1},
        {"repeated tag", 0, {0x41, 16, 0x41, 4, 0x41, 5}, 0, 3},
        {"block past the area", 8, {0x41, 16, 0x23, 1, 2, 3}, 0, 1},
        {"block up to the area end", 10, {0x41, 16, 0x23, 1, 2, 3}, 1, 1},
        {"timing area at byte 4", 4, {0x41, 16}, 0, 0},
        {"byte 2 = 200", 200, {0x41, 16}, 0, 1},
    };
    for (const Case& c : cases) {
        CeaBlock block;
        block.put(0, {0x02, 0x03, c.dtdOffset});
        block.put(4, c.blocks);
        CeaExtension cea = block.cea();
        EXPECT_EQ(cea.getDataBlockCount(CeaDataBlockBase::audio), c.audio) << c.what;
        EXPECT_EQ(cea.getDataBlockCount(CeaDataBlockBase::video), c.video) << c.what;
        EXPECT_EQ(cea.hasDataBlock(CeaDataBlockBase::video), c.video > 0) << c.what;
    }
    CeaBlock block;
    block.put(0, {0x02, 0x03, 200});
    EXPECT_EQ(block.cea().getFirstByteAfterDataBlocks(), block.bytes + 127);
    EXPECT_EQ(block.cea().getDetailedTimingSlotCount(), 0u);
}

// The blocks start at bytes 4, 6, 9, 13 and 16. Looking up extended blocks by index counts only
// those with the wanted tag, so the second format preference is the one at byte 13.
TEST(CeaExtension, ExtendedBlocksAndTheirTags)
{
    CeaBlock block;
    ASSERT_TRUE(block.cea().initialize(0));
    block.put(4,
              {0x41, 16, 0xE2, 0x0D, 0x81, 0xE3, 0x06, 0x05, 0x01, 0xE2, 0x0D, 0x10, 0xE1, 0x63});
    CeaExtension cea = block.cea();
    EXPECT_EQ(cea.getExtendedDataBlockCount(CeaDataBlockBase::videoFormatPreference), 2u);
    EXPECT_EQ(cea.getExtendedDataBlock(CeaDataBlockBase::videoFormatPreference, 1),
              block.bytes + 13);
    EXPECT_TRUE(cea.hasExtendedDataBlock(CeaDataBlockBase::hdrStaticMetadata));
    EXPECT_FALSE(cea.hasExtendedDataBlock(CeaDataBlockBase::colorimetry));
    // The block at byte 4 is compared whatever its tag, and a video block has
    // no extended tag: it counts with the unknown one at byte 16.
    EXPECT_EQ(cea.getExtendedDataBlockCount(CeaDataBlockBase::unknownExtendedTag), 2u);

    CeaDataBlockBase base(block.bytes + 6);
    EXPECT_EQ(base.getExtendedTag(), CeaDataBlockBase::videoFormatPreference);
    // The header 0xE2 states two bytes, and the extended tag is one of them. One content byte
    // remains, and it starts two bytes after the header.
    EXPECT_EQ(base.getContentLength(), 1);
    EXPECT_EQ(base.getContentConst(), block.bytes + 8);
    unsigned char raw0[2] = {0xE0, 0x0D};  // no length: the tag byte is not the block's
    EXPECT_EQ(CeaDataBlockBase(raw0).getExtendedTag(), CeaDataBlockBase::unknownExtendedTag);
    EXPECT_FALSE(CeaDataBlockBase(raw0).isValid());
}

// Both HDMI kinds use the same vendor-specific tag, so the lookup has to compare the identifier as
// well. Index 0 of the HDMI lookup passes over the Forum block at byte 4 and finds the block at
// byte 12.
TEST(CeaExtension, TypedLookUpsFindTheHdmiBlocksByTheirOui)
{
    CeaBlock block;
    ASSERT_TRUE(block.cea().initialize(0));
    block.put(4, {0x67, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0x80, 0x00,  // HDMI Forum
                  0x65, 0x03, 0x0C, 0x00, 0x10, 0x00,              // HDMI
                  0x62, 0x03, 0x0C});                              // too short to be one
    CeaExtension cea = block.cea();
    CeaHdmiVendorSpecificDataBlock hdmi = cea.getHdmiVendorSpecificDataBlock(0);
    EXPECT_EQ(hdmi.getBase().getData(), block.bytes + 12);
    EXPECT_EQ(hdmi.getCecAddress(), 0x1000);
    // The third block has only two of the three identifier bytes, so it is no second match and the
    // lookup ends at the dummy bytes.
    EXPECT_FALSE(cea.getHdmiVendorSpecificDataBlock(1).isHeaderValid());
    EXPECT_TRUE(
        CeaExtension::isDummyDescriptor(cea.getHdmiVendorSpecificDataBlock(1).getBase().getData()));
    CeaHdmiForumVendorSpecificDataBlock forum = cea.getHdmiForumVendorSpecificDataBlock();
    EXPECT_EQ(forum.getBase().getData(), block.bytes + 4);
    EXPECT_EQ(forum.getMaxCharacterRate(), 600);
    // A failed lookup still returns an object, so callers tell success by its tag, its header or
    // the dummy address.
    EXPECT_FALSE(cea.getAudioDataBlock(0).getBase().getTag() == CeaDataBlockBase::audio);
    EXPECT_EQ(cea.getAudioDataBlock(0).getBase().getData(), CeaExtension::getDummyDescriptorPtr());
}

// The zero bytes are shared by the failed lookups, so one write would show up in later ones. The
// test calls initializers and setters on such results and then checks that the bytes are still
// zero.
TEST(CeaExtension, FailedLookUpsNeverWriteTheSharedZeroBytes)
{
    CeaBlock block;
    ASSERT_TRUE(block.cea().initialize(0));
    CeaExtension cea = block.cea();
    cea.getAudioDataBlock(0).initialize();
    EXPECT_FALSE(cea.getAudioDataBlock(0).addNewDescriptor());
    cea.getAudioDataBlock(0).getDescriptor(0).setPayload(7);
    cea.getVideoDataBlock(0).addVideoDescriptor(CeaShortVideoDescriptor(16, true));
    cea.getSpeakerAllocationDataBlock(0).initialize();
    cea.getHdmiVendorSpecificDataBlock(0).initialize(CeaHdmiVendorSpecificDataBlock::noLatency,
                                                     true, true, 2, 1);
    cea.getHdmiForumVendorSpecificDataBlock().initialize(true, true, 600);
    // The extension was initialized without timing slots, so slot 0 also gives the dummy bytes.
    EdidDetailedTimingDescriptor dtd = cea.getDetailedTimingDescriptor(0);
    dtd.setPixelClock(14850);
    EXPECT_FALSE(dtd.setHorizontalAddressablePixelCnt(1920));
    dtd.setDigitalSepareteSync(true, true);
    CeaDataBlockBase(CeaExtension::dummyDescriptorBytes())
        .initializeExtended(CeaDataBlockBase::colorimetry);
    for (unsigned i = 0; i < CeaExtension::kDummySize; ++i) {
        ASSERT_EQ(CeaExtension::getDummyDescriptorPtr()[i], 0) << i;
    }
    EXPECT_FALSE(dtd.isValid());
}

// The full video block takes 32 bytes, so three of them fill bytes 4 to 99. A fourth is refused
// without leaving a partial copy, and a block of two bytes still fits afterwards.
TEST(CeaExtension, DataBlocksAreAppendedUntilTheyNoLongerFit)
{
    CeaBlock block;
    CeaExtension cea = block.cea();
    ASSERT_TRUE(cea.initialize(0));
    unsigned char scratch[CeaDataBlockBase::kMaxSize] = {};
    CeaVideoDataBlock video(scratch);
    video.initialize();
    // The body is empty because the condition does the work: it adds descriptors until the block
    // is full at 31.
    while (video.addVideoDescriptor(CeaShortVideoDescriptor(1, false))) {
    }
    EXPECT_EQ(video.getVideoDescriptorCount(), 31u);
    for (unsigned n = 0; n < 3; ++n) {
        EXPECT_TRUE(cea.addDataBlock(video.getBase())) << n;
    }
    EXPECT_EQ(cea.getFreeSpaceForDataBlock(), block.bytes + 100);
    EXPECT_FALSE(cea.addDataBlock(video.getBase()));  // 27 bytes left
    EXPECT_EQ(block.bytes[100], 0);
    EXPECT_EQ(cea.getDataBlockCount(CeaDataBlockBase::video), 3u);
    unsigned char small[CeaDataBlockBase::kMaxSize] = {};
    CeaVideoDataBlock one(small);
    one.initialize();
    ASSERT_TRUE(one.addVideoDescriptor(CeaShortVideoDescriptor(4, false)));
    EXPECT_TRUE(cea.addDataBlock(one.getBase()));
    EXPECT_EQ(cea.getDataBlockCount(CeaDataBlockBase::video), 4u);
}

// Two slots start at 127 - 36 = 91 and 91 + 18 = 109. Each added timing takes the next unused
// slot, and a third is refused.
TEST(CeaExtension, DetailedTimingSlots)
{
    CeaBlock block;
    CeaExtension cea = block.cea();
    ASSERT_TRUE(cea.initialize(2));
    // The first two bytes are the pixel clock, low byte first: 0x3A02 = 14850, or 148.5 MHz in
    // units of 10 kHz. A timing with a clock of 0 would not count as used.
    unsigned char bytes[18] = {0x02, 0x3A};
    EdidDetailedTimingDescriptor dtd(bytes);
    EXPECT_TRUE(cea.addDetailedTiming(dtd));
    EXPECT_EQ(cea.getValidDetailedTimingCount(), 1u);
    EXPECT_TRUE(cea.addDetailedTiming(dtd));
    EXPECT_FALSE(cea.addDetailedTiming(dtd));
    EXPECT_EQ(cea.getValidDetailedTimingCount(), 2u);
    EXPECT_EQ(cea.getDetailedTimingDescriptor(1).getDataRaw(), block.bytes + 91 + 18);
    // A slot that does not exist gives the dummy bytes through the descriptor lookup, but a null
    // pointer through getDetailedTimingSlot.
    EXPECT_EQ(cea.getDetailedTimingDescriptor(2).getDataRaw(),
              CeaExtension::dummyDescriptorBytes());
    EXPECT_EQ(cea.getDetailedTimingSlot(2), nullptr);
    // The checksum has to be calculated last, after the timings are in place, or isValid would
    // fail.
    cea.recalculateChsum();
    EXPECT_TRUE(cea.isChsumValid());
    EXPECT_TRUE(cea.isValid());
    // Byte 1 held 3 until here, and the checksum is not recalculated after the change.
    block.bytes[1] = 2;
    EXPECT_FALSE(cea.isValid());
}

// Byte 3 holds four flags in its upper half and the native format count in its lower half, so 0xF0
// and 1 give 0xF1. 16 needs a fifth bit and is refused, which leaves the count at 1.
TEST(CeaExtension, HeaderFlags)
{
    CeaBlock block;
    CeaExtension cea = block.cea();
    cea.initialize();
    cea.setUnderscanItByDefault(true);
    cea.setBasicAudioSupport(true);
    cea.setYCrCb444Support(true);
    cea.setYCrCb422Support(true);
    EXPECT_TRUE(cea.setNativeFormatCount(1));
    EXPECT_FALSE(cea.setNativeFormatCount(16));
    EXPECT_EQ(block.bytes[3], 0xF1);
    EXPECT_TRUE(cea.isYCrCb422Supported());
    EXPECT_EQ(cea.getNativeFormatCount(), 1);
}

// Only format 1 puts the channel count into its text; codes without a text, such as 0 and 15, give
// an empty string. The return value is the text length without the final zero.
TEST(CeaShortAudioDescriptor, FormatTexts)
{
    struct Case
    {
        unsigned code;
        unsigned channels;
        const char* text;
    } cases[] = {{1, 6, "6chLPCM"}, {1, 2, "2chLPCM"}, {2, 8, "DD"},   {7, 8, "DTS"},
                 {10, 8, "DD+"},    {11, 8, "DTS-HD"}, {12, 8, "MLP"}, {14, 8, "WMAPro"},
                 {15, 8, ""},       {0, 8, ""}};
    for (const Case& c : cases) {
        // The first byte holds the format code above three bits for the channel count minus one:
        // code 1 with 6 channels gives 0x0D.
        unsigned char bytes[3] = {static_cast<unsigned char>((c.code << 3) | (c.channels - 1)), 0,
                                  0};
        char text[CeaShortAudioDescriptor::kFormatTextSize];
        EXPECT_EQ(CeaShortAudioDescriptor(bytes).printFormatCodeStr(text), std::strlen(c.text));
        EXPECT_STREQ(text, c.text);
    }
    unsigned char bytes[3] = {};
    CeaShortAudioDescriptor sad(bytes);
    // The setters refuse what their bit fields cannot hold: the code has four bits, so 16 is too
    // large, and the channel field ends at 8 channels.
    EXPECT_FALSE(sad.initialize(16));
    EXPECT_TRUE(sad.initialize(1));
    EXPECT_FALSE(sad.setMaxChannelCount(9));
    EXPECT_TRUE(sad.setMaxChannelCount(2));
    // Rates are flags and may be joined in one call; the two used here give 0x05.
    sad.setSampleRateSupport(
        CeaShortAudioDescriptor::rate32kHz | CeaShortAudioDescriptor::rate48kHz, true);
    sad.setPayload(7);
    EXPECT_EQ(bytes[0], 0x09);
    EXPECT_EQ(bytes[1], 0x05);
    EXPECT_TRUE(sad.isSampleRateSupported(CeaShortAudioDescriptor::rate48kHz));
    EXPECT_FALSE(sad.isSampleRateSupported(CeaShortAudioDescriptor::rate44kHz));
    EXPECT_TRUE(sad.isValid());
}

// Bit 7 marks a native format only for VICs up to 64: 16 becomes 0x90 and 64 becomes 0xC0. A
// larger VIC needs that range for its number, so 96 is stored without the flag even when native is
// asked for. isNative then answers 2 instead of 0 or 1, so its result must not be used as a plain
// bool.
TEST(CeaShortVideoDescriptor, NativeFlagOnlyUpToVic64)
{
    struct Case
    {
        unsigned vic;
        bool native;
        unsigned char stored;
        unsigned char nativeResult;
        unsigned char decodedVic;
        bool valid;
    } cases[] = {
        {16, true, 0x90, 1, 16, true},    {16, false, 0x10, 0, 16, true},
        {96, true, 96, 2, 96, true},      {64, true, 0xC0, 1, 64, true},
        {0x80, false, 0x80, 1, 0, false}, {108, false, 108, 2, 108, false},
    };
    for (const Case& c : cases) {
        const CeaShortVideoDescriptor svd(static_cast<CeaVic_t>(c.vic), c.native);
        EXPECT_EQ(svd.getData(), c.stored) << c.vic;
        EXPECT_EQ(svd.isNative(), c.nativeResult) << c.vic;
        EXPECT_EQ(svd.getCeaVic(), c.decodedVic) << c.vic;
        EXPECT_EQ(svd.isValid(), c.valid) << c.vic;
    }
}

}  // namespace
