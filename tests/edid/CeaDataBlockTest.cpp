/*
 * Checks how the CEA data block classes size, write and read back their bytes, with tests grouped
 * by block kind. Most tests lay a block over a Scratch buffer, call initialize first because it
 * sets the length that later setters and getters depend on, and then compare the raw bytes with
 * what the getters answer. The first byte carries the tag in its upper three bits and the content
 * length in the lower five, so a block has at most 31 content bytes. The expected values cover
 * rounding, full blocks, absent fields and rejected arguments. The last test limits the room of a
 * block instead of giving it a full buffer.
 */
#include "edid/CeaAudioDataBlock.h"
#include "edid/CeaColorimetryDataBlock.h"
#include "edid/CeaExtension.h"
#include "edid/CeaHdmiForumVendorSpecificDataBlock.h"
#include "edid/CeaHdmiVendorSpecificDataBlock.h"
#include "edid/CeaHdrStaticMetadataDataBlock.h"
#include "edid/CeaSpeakerAllocationDataBlock.h"
#include "edid/CeaVideoDataBlock.h"
#include "edid/CeaVideoFormatPreferenceDataBlock.h"
#include "edid/CeaYCbCr420CapabilityMapDataBlock.h"
#include "edid/CeaYCbCr420VideoDataBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Hdmi = CeaHdmiVendorSpecificDataBlock;

// A scratch buffer as the factory generator uses them, with a guard behind
// it that no block may touch.
struct Scratch
{
    // The 8 bytes past kMaxSize are the guard; a block of maximum size ends right before them.
    unsigned char bytes[CeaDataBlockBase::kMaxSize + 8];
    // The fill is nonzero, so a stray write of 0 shows up as clearly as any other value.
    Scratch() { std::memset(bytes, 0xA5, sizeof(bytes)); }
    unsigned char* block() { return bytes; }
    // Copies header and content, taking the size from the low five bits of the first byte: 0x68
    // gives 8 + 1 = 9 bytes. The header must be set before the call, as the 0xA5 fill would read
    // as length 5.
    std::vector<unsigned char> written() const
    {
        const unsigned size = (bytes[0] & 0x1Fu) + 1u;
        return std::vector<unsigned char>(bytes, bytes + size);
    }
    // Sees only writes at or past kMaxSize. A write behind a short block but still below kMaxSize
    // passes here, so tests that care about one look at the byte itself.
    bool guardIntact() const
    {
        for (unsigned i = CeaDataBlockBase::kMaxSize; i < sizeof(bytes); ++i) {
            if (bytes[i] != 0xA5) {
                return false;
            }
        }
        return true;
    }
};

// The length is a sum: 8 basic content bytes, 2 for each latency pair, 2 once video is present, 1
// per VIC, 4 for the 3D fields, and the extra bytes. The first case gives 8 + 4 + 2 + 2 + 4 = 20.
// Extra bytes count only together with 3D: the third case asks for one and stays at 8 + 2 + 4 =
// 14, while the fourth gets 8 + 2 + 4 + 1 = 15.
TEST(CeaHdmiVendorSpecificDataBlock, InitializeSizesTheBlockFromItsParts)
{
    struct Case
    {
        Hdmi::LatencySupport_t latency;
        bool video;
        bool threeD;
        unsigned vics;
        unsigned extra;
        unsigned contentLength;
        unsigned threeDLength;
    } cases[] = {
        {Hdmi::progressiveAndInterlacedLatency, true, true, 2, 0, 20, 4},
        {Hdmi::noLatency, false, false, 0, 0, 8, 0},
        {Hdmi::noLatency, true, false, 4, 1, 14, 0},
        {Hdmi::noLatency, true, true, 0, 1, 15, 4},
        {Hdmi::progressiveLatency, true, false, 9, 0, 19, 0},  // 7 VICs at most
    };
    for (const Case& c : cases) {
        Scratch scratch;
        Hdmi hdmi(scratch.block());
        hdmi.initialize(c.latency, c.video, c.threeD, static_cast<unsigned char>(c.vics),
                        static_cast<unsigned char>(c.extra));
        EXPECT_EQ(hdmi.getBase().getContentLength(), c.contentLength);
        // The 3D length leaves out the extra bytes: it stays 4 in the case that has one.
        EXPECT_EQ(hdmi.get3dFieldLength(), c.threeDLength);
        EXPECT_TRUE(hdmi.isHeaderValid());
        EXPECT_EQ(hdmi.getLatencyFieldType(), c.latency);
        EXPECT_EQ(hdmi.isHdmiVideoPresent(), c.video);
        EXPECT_EQ(hdmi.is3dSupported(), c.threeD);
        // A fresh block reports every latency as unknown with 0 ms, whether it has latency bytes
        // or not.
        for (unsigned t = 0; t < 4; ++t) {
            EXPECT_EQ(hdmi.getLatency(static_cast<Hdmi::LatencyType_t>(t)), 0);
            EXPECT_FALSE(hdmi.isLatencyKnown(static_cast<Hdmi::LatencyType_t>(t)));
        }
        EXPECT_TRUE(scratch.guardIntact());
    }
}

// Compares whole blocks byte by byte, for a plain sink, one with 3D and one with extended VICs.
// The identifier is stored low byte first (0x03, 0x0C, 0x00), the CEC address high byte first
// (0x1000 becomes 0x10, 0x00), and the clock in steps of 5 MHz (165 / 5 = 33 = 0x21).
TEST(CeaHdmiVendorSpecificDataBlock, BlocksOfTheFactoryImages)
{
    Scratch plain;
    Hdmi hdmi(plain.block());
    // The one extra byte asked for has no effect without 3D, so the header stays 0x68: tag 3,
    // length 8.
    hdmi.initialize(Hdmi::noLatency, false, false, 0, 1);
    hdmi.setCecAddress(0x1000);
    hdmi.setAiSupport(true);
    ASSERT_TRUE(hdmi.setMaxTmdsClockMhz(165));
    EXPECT_EQ(plain.written(),
              (std::vector<unsigned char>{0x68, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x80, 0x21, 0x00}));
    EXPECT_TRUE(hdmi.isValid());

    Scratch threeD;
    Hdmi stereo(threeD.block());
    stereo.initialize(Hdmi::noLatency, true, true, 0, 1);
    stereo.setCecAddress(0x1000);
    stereo.setAiSupport(true);
    stereo.setMaxTmdsClockMhz(165);
    stereo.set3dFormatSupport(Hdmi::framePacking, true);
    stereo.set3dSupportForVic(0, true);
    // The pointer is null unless the block has room behind its 3D fields, so it is checked before
    // the write below, which fills the last of the 15 content bytes.
    ASSERT_NE(stereo.getAdditional3dInfoPtr(), nullptr);
    *stereo.getAdditional3dInfoPtr() = 0;
    // 0x20 marks the video fields as present. The byte 0x04 joins two lengths: no VICs in the
    // upper three bits and 4 bytes of 3D data in the lower five.
    EXPECT_EQ(threeD.written(),
              (std::vector<unsigned char>{0x6F, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x80, 0x21, 0x20,
                                          0xC0, 0x04, 0x00, 0x01, 0x00, 0x01, 0x00}));
    EXPECT_TRUE(stereo.is3dFormatSupported(Hdmi::framePacking));
    EXPECT_FALSE(stereo.is3dFormatSupported(Hdmi::sideBySideHalf));
    EXPECT_TRUE(stereo.is3dSupportedForVic(0));
    // Support was set for index 0 alone, so index 8 must read as false.
    EXPECT_FALSE(stereo.is3dSupportedForVic(8));
    EXPECT_TRUE(stereo.isValid());

    Scratch uhd;
    Hdmi fourK(uhd.block());
    fourK.initialize(Hdmi::noLatency, true, false, 4, 1);
    fourK.setCecAddress(0x1000);
    fourK.setAiSupport(true);
    fourK.setMaxTmdsClockMhz(300);
    for (unsigned i = 0; i < 4; ++i) {
        fourK.setVic(i, static_cast<unsigned char>(i + 1));
    }
    // The block was sized for four VICs, so index 4 has no byte: the write is dropped and reading
    // it back gives 0.
    fourK.setVic(4, 9);
    // The length byte is 0x80 because the VIC count sits in its upper three bits: 4 << 5. The
    // clock byte is 300 / 5 = 60 = 0x3C.
    EXPECT_EQ(uhd.written(),
              (std::vector<unsigned char>{0x6E, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x80, 0x3C, 0x20,
                                          0x00, 0x80, 0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(fourK.getVic(3), 4);
    EXPECT_EQ(fourK.getVic(4), 0);
    EXPECT_EQ(fourK.getAdditional3dInfoPtr(), nullptr);
    EXPECT_TRUE(fourK.isVicFieldValid());
}

// Covers the two scaled encodings of the block, first the clock and then the latency, including
// the values at the ends of their ranges.
TEST(CeaHdmiVendorSpecificDataBlock, ClockAndLatencyEncodings)
{
    // The clock is rounded up to the next 5 MHz step: 297 / 5 = 59.4 is stored as 60. The largest
    // step is 255, which makes 1275 the highest accepted clock.
    struct Clock
    {
        unsigned mhz;
        bool accepted;
        unsigned char stored;
    } clocks[] = {{297, true, 60},   {300, true, 60},   {1271, true, 255},
                  {1275, true, 255}, {1276, false, 33}, {0, true, 0}};
    for (const Clock& c : clocks) {
        Scratch scratch;
        Hdmi hdmi(scratch.block());
        hdmi.initialize(Hdmi::noLatency, false, false, 0, 0);
        // Gives the byte a known value of 33 first, so the rejected 1276 can be seen to leave it
        // alone.
        hdmi.setMaxTmdsClockMhz(165);
        EXPECT_EQ(hdmi.setMaxTmdsClockMhz(static_cast<std::uint16_t>(c.mhz)), c.accepted) << c.mhz;
        EXPECT_EQ(scratch.bytes[7], c.stored) << c.mhz;
    }

    // A code from 1 to 251 means (code - 1) * 2 ms, so 251 gives 500. Code 0 is supported but
    // unknown, 255 is unsupported, and 252 is known yet has no time, so it reads as 0 ms. A result
    // of 0 ms therefore needs isLatencyKnown to be understood.
    struct Latency
    {
        unsigned char code;
        unsigned ms;
        bool supported;
        bool known;
    } latencies[] = {{252, 0, true, true},
                     {1, 0, true, true},
                     {251, 500, true, true},
                     {0, 0, true, false},
                     {255, 0, false, false}};
    for (const Latency& l : latencies) {
        Scratch scratch;
        Hdmi hdmi(scratch.block());
        hdmi.initialize(Hdmi::progressiveLatency, false, false, 0, 0);
        // Index 9 is the first latency byte: the header and 8 basic content bytes come before it.
        // The code is put in directly, because setLatency takes milliseconds and could not produce
        // each of these codes.
        scratch.bytes[9] = l.code;
        EXPECT_EQ(hdmi.getLatency(Hdmi::videoLatency), l.ms) << int(l.code);
        EXPECT_EQ(hdmi.isSupported(Hdmi::videoLatency), l.supported) << int(l.code);
        EXPECT_EQ(hdmi.isLatencyKnown(Hdmi::videoLatency), l.known) << int(l.code);
    }

    Scratch scratch;
    Hdmi hdmi(scratch.block());
    hdmi.initialize(Hdmi::progressiveLatency, false, false, 0, 0);
    // Offsets count from the first content byte, so 8 here is bytes[9] in the buffer. With a
    // progressive pair only, the interlaced latency shares that pair's bytes.
    EXPECT_EQ(hdmi.getLatencyByteOffset(Hdmi::interlacedVideoLatency), 8u);
    EXPECT_TRUE(hdmi.setLatency(Hdmi::interlacedVideoLatency, 20));
    // 20 ms is stored as 20 / 2 + 1 = 11.
    EXPECT_EQ(scratch.bytes[9], 11);
    // 500 ms is the upper limit, so 501 is refused.
    EXPECT_FALSE(hdmi.setLatency(Hdmi::videoLatency, 501));
    hdmi.setToUnsupported(Hdmi::audioLatency);
    EXPECT_EQ(scratch.bytes[10], 255);

    Scratch none;
    Hdmi noLatency(none.block());
    noLatency.initialize(Hdmi::noLatency, false, false, 0, 0);
    EXPECT_FALSE(noLatency.setLatency(Hdmi::videoLatency, 20));
    // Without latency fields this call has no byte to write and must do nothing. It returns no
    // result to check, so the buffer is inspected instead.
    noLatency.setLatencyToUnknown(Hdmi::videoLatency);
    EXPECT_EQ(none.bytes[9], 0xA5);  // behind the 8 content bytes
}

// Flags can be set and read only when the content length covers their byte. The first half uses a
// block that ends before the flags, the second a block that has them.
TEST(CeaHdmiVendorSpecificDataBlock, FlagsNeedTheirBytes)
{
    Scratch scratch;
    scratch.bytes[0] = 0x65;  // content length 5: no flag byte
    Hdmi hdmi(scratch.block());
    // Only the header is written here, because initialize would set a length of at least 8 and so
    // add the flag bytes. The length 5 covers the identifier and the CEC address, which end at
    // bytes[5].
    hdmi.initializeHeader();
    hdmi.setAiSupport(true);
    hdmi.setColorDepthSupport(Hdmi::depth36, true);
    EXPECT_FALSE(hdmi.isAiSupported());
    // The flag byte would be bytes[6], just behind the block, so the setters must leave the fill
    // there.
    EXPECT_EQ(scratch.bytes[6], 0xA5);
    EXPECT_EQ(hdmi.getMaxTmdsClockMhz(), 0);
    // A missing flag byte counts as having valid reserved bits; the fill behind the block is not
    // judged.
    EXPECT_TRUE(hdmi.isReservedBitsValid());

    Scratch full;
    Hdmi deep(full.block());
    deep.initialize(Hdmi::noLatency, false, false, 0, 0);
    deep.setColorDepthSupport(Hdmi::depth30, true);
    deep.setColorDepthSupport(Hdmi::depth36, true);
    deep.setYuvDeepColorSupport(true);
    deep.setDviDualLinkSupport(true);
    deep.setContentTypeSupport(Hdmi::game, true);
    // 3 is not accepted as a content type, so the byte keeps only the flag for game, and asking
    // for 3 gives false.
    deep.setContentTypeSupport(3, true);
    // Four flags add up: 0x10 and 0x20 for the two depths, 0x08 for YUV and 0x01 for dual link.
    EXPECT_EQ(full.bytes[6], 0x39);
    EXPECT_EQ(full.bytes[8], 0x08);
    EXPECT_TRUE(deep.isContentTypeSupported(Hdmi::game));
    EXPECT_FALSE(deep.isContentTypeSupported(3));
    EXPECT_TRUE(deep.isColorDepthSupported(Hdmi::depth36));
    EXPECT_FALSE(deep.isColorDepthSupported(Hdmi::depth48));
    // Sets a reserved bit by hand, which the setters have no way to do in this test.
    full.bytes[6] |= 0x02;
    EXPECT_FALSE(deep.isReservedBitsValid());
}

// The character rate is also stored in steps of 5 MHz, but rounded down, unlike the clock of the
// other HDMI block: 597 / 5 = 119.4 becomes 119 and reads back as 595. A maintainer must not merge
// the two conversions.
TEST(CeaHdmiForumVendorSpecificDataBlock, InitializeAndCharacterRate)
{
    Scratch scratch;
    CeaHdmiForumVendorSpecificDataBlock forum(scratch.block());
    forum.initialize(true, false, 600);
    EXPECT_EQ(scratch.written(),
              (std::vector<unsigned char>{0x67, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0x80, 0x00}));
    EXPECT_TRUE(forum.isValid());
    EXPECT_TRUE(forum.isScdcPresent());
    EXPECT_TRUE(forum.setMaxCharacterRate(597));
    EXPECT_EQ(scratch.bytes[5], 119);
    // The refused rate must not disturb the stored one, so the next read still gives 595.
    EXPECT_FALSE(forum.setMaxCharacterRate(1276));
    EXPECT_EQ(forum.getMaxCharacterRate(), 595);
    forum.setDc420Support(CeaHdmiForumVendorSpecificDataBlock::depth30, true);
    forum.setDc420Support(CeaHdmiForumVendorSpecificDataBlock::depth36, true);
    EXPECT_EQ(scratch.bytes[7], 0x03);
    EXPECT_TRUE(forum.isDc420Supported(CeaHdmiForumVendorSpecificDataBlock::depth36));
    // The version byte is part of the header check: with 2 in place of 1 the header is no longer
    // accepted.
    scratch.bytes[4] = 2;
    EXPECT_FALSE(forum.isHeaderValid());
}

// Each descriptor takes 3 bytes, so ten fill 30 of the 31 content bytes and an eleventh does not
// fit.
TEST(CeaAudioDataBlock, TenDescriptorsFillTheBlock)
{
    Scratch scratch;
    CeaAudioDataBlock audio(scratch.block());
    audio.initialize();
    const CeaShortAudioDescriptor::AudioDescriptor_t pcm = {{0x09, 0x7F, 0x07}};
    for (unsigned n = 0; n < 10; ++n) {
        // Adding must succeed before getDescriptor(n) refers to the new entry, hence the ASSERT.
        ASSERT_TRUE(audio.addNewDescriptor()) << n;
        audio.getDescriptor(n).loadFrom(&pcm);
    }
    EXPECT_EQ(audio.getBase().getContentLength(), 30);
    EXPECT_FALSE(audio.addNewDescriptor());
    EXPECT_EQ(audio.getDescriptorCount(), 10u);
    // An index past the end falls back to the first descriptor. Callers that walk the list must
    // stop at getDescriptorCount, or they read entry 0 again.
    EXPECT_EQ(audio.getDescriptor(10).getData(), audio.getDescriptor(0).getData());
    EXPECT_TRUE(audio.isValid());
    EXPECT_TRUE(scratch.guardIntact());

    Scratch empty;
    CeaAudioDataBlock none(empty.block());
    none.initialize();
    // With no descriptor to fall back to, the lookup gives the shared dummy bytes. An empty block
    // still counts as valid.
    EXPECT_TRUE(CeaExtension::isDummyDescriptor(none.getDescriptor(0).getData()));
    EXPECT_TRUE(none.isValid());
}

// Adding and reading apply different checks. A VIC of 0 is refused when added, with or without the
// native bit, while 200 is stored and then reads back as VIC 0 and makes the whole block invalid.
TEST(CeaVideoDataBlock, DescriptorsAndRoom)
{
    Scratch scratch;
    CeaVideoDataBlock video(scratch.block());
    video.initialize();
    EXPECT_FALSE(video.addVideoDescriptor(CeaShortVideoDescriptor(0, false)));
    // The constructor with one argument takes the raw byte: 0x80 is the native bit with VIC 0.
    EXPECT_FALSE(
        video.addVideoDescriptor(CeaShortVideoDescriptor(static_cast<unsigned char>(0x80))));
    ASSERT_TRUE(video.addVideoDescriptor(CeaShortVideoDescriptor(16, true)));
    ASSERT_TRUE(video.addVideoDescriptor(CeaShortVideoDescriptor(200, false)));
    EXPECT_EQ(video.getVic(0), 16);
    EXPECT_EQ(video.isNative(0), 1);
    EXPECT_EQ(video.getVic(1), 0);  // 200 is no valid VIC
    EXPECT_EQ(video.getVic(2), 0);
    EXPECT_EQ(video.getVideoDescriptor(5).getData(), 0);
    EXPECT_FALSE(video.isValid());

    Scratch extended;
    CeaYCbCr420VideoDataBlock only420(extended.block());
    only420.initialize();
    unsigned added = 0;
    // The extended tag uses one of the 31 content bytes, which leaves 30 for descriptors. The loop
    // relies on the add call returning false once the block is full.
    while (only420.addVideoDescriptor(CeaShortVideoDescriptor(97, false))) {
        ++added;
    }
    EXPECT_EQ(added, 30u);
    EXPECT_TRUE(only420.isValid());
    EXPECT_TRUE(extended.guardIntact());
}

// A speaker argument must be a single flag. 0x0108 and 0x0201 each have two bits set, so they
// change nothing and read as absent.
TEST(CeaSpeakerAllocationDataBlock, SpeakerFlags)
{
    struct Case
    {
        unsigned speaker;
        bool changes;
    } cases[] = {{CeaSpeakerAllocationDataBlock::frontLeftRight, true},
                 {CeaSpeakerAllocationDataBlock::frontLeftRightWide, true},
                 {CeaSpeakerAllocationDataBlock::frontCenterHigh, true},
                 {0x0108, false},
                 {0x0201, false}};
    for (const Case& c : cases) {
        Scratch scratch;
        CeaSpeakerAllocationDataBlock speakers(scratch.block());
        speakers.initialize();
        speakers.setSpeakerPresent(c.speaker, true);
        EXPECT_EQ(speakers.isSpeakerPresent(c.speaker), c.changes) << c.speaker;
        // The three payload bytes are summed because a flag may land in a byte other than the
        // first; the sum is zero only if each of them is.
        EXPECT_EQ(scratch.bytes[1] + scratch.bytes[2] + scratch.bytes[3] != 0, c.changes);
        EXPECT_TRUE(speakers.isValid());
    }
    Scratch scratch;
    CeaSpeakerAllocationDataBlock speakers(scratch.block());
    speakers.initialize();
    // The masks run from 0x01 to 0x40, seven flags that together give 0x7F.
    for (unsigned mask = 1; mask < 0x80; mask <<= 1) {
        speakers.setSpeakerPresent(mask, true);
    }
    EXPECT_EQ(scratch.written(), (std::vector<unsigned char>{0x83, 0x7F, 0x00, 0x00}));
}

// Extended blocks use tag 7 and keep their own tag in the first content byte. The raw length in
// the header includes that byte, but getContentLength does not: header 0xE3 means 3 raw bytes and
// a content length of 2.
TEST(CeaExtendedDataBlocks, ColorimetryAndHdr)
{
    Scratch colorimetry;
    CeaColorimetryDataBlock colors(colorimetry.block());
    colors.initialize();
    colors.setColorimetrySupport(CeaColorimetryDataBlock::bt2020Ycc, true);
    colors.setColorimetrySupport(CeaColorimetryDataBlock::bt2020Rgb, true);
    // 8 names no colorimetry flag, so the call is ignored and the bytes stay at 0xC0, 0x00.
    colors.setColorimetrySupport(8, true);
    EXPECT_EQ(colorimetry.written(), (std::vector<unsigned char>{0xE3, 0x05, 0xC0, 0x00}));
    EXPECT_TRUE(colors.isValid());
    EXPECT_FALSE(colors.isColorimetrySupported(8));

    Scratch hdrBytes;
    CeaHdrStaticMetadataDataBlock hdr(hdrBytes.block());
    // Asking for 0 luminance bytes leaves only the two mandatory ones, so the minimum luminance
    // set below has no place to go and the maximum reads as 0.
    hdr.initialize(0);
    hdr.setEotfSupport(CeaHdrStaticMetadataDataBlock::traditionalGammaSdr, true);
    hdr.setEotfSupport(CeaHdrStaticMetadataDataBlock::smpteSt2084, true);
    hdr.setEotfSupport(4, true);
    hdr.setStaticMetadataType1Support(true);
    hdr.setDesiredContentMinLuminance(9);
    // 0x05 holds the two transfer functions as bits 0 and 2; the call with 4 adds no further bit.
    EXPECT_EQ(hdrBytes.written(), (std::vector<unsigned char>{0xE3, 0x06, 0x05, 0x01}));
    EXPECT_EQ(hdr.getDesiredContentMaxLuminance(), 0);
    EXPECT_TRUE(hdr.isValid());
    // The content length is 2 plus the requested luminance bytes, of which at most 3 are granted:
    // 9 gives 5, the same as 3.
    struct Size
    {
        unsigned requested;
        unsigned contentLength;
    } sizes[] = {{0, 2}, {1, 3}, {3, 5}, {9, 5}};
    for (const Size& s : sizes) {
        Scratch scratch;
        CeaHdrStaticMetadataDataBlock block(scratch.block());
        block.initialize(s.requested);
        EXPECT_EQ(block.getBase().getContentLength(), s.contentLength) << s.requested;
    }
}

// One code byte names either a VIC or a detailed timing. VIC 16 is stored as it is, timing 1 as
// 128 + 1 = 0x81.
TEST(CeaExtendedDataBlocks, VideoFormatPreference)
{
    Scratch scratch;
    CeaVideoFormatPreferenceDataBlock preference(scratch.block());
    preference.initialize();
    preference.addNextPreferredVic(16);
    preference.addNextPreferredDtd(1);
    // Neither 16 nor 0 is appended as a timing number, so the block still ends with 0x81.
    preference.addNextPreferredDtd(16);
    preference.addNextPreferredDtd(0);
    EXPECT_EQ(scratch.written(), (std::vector<unsigned char>{0xE3, 0x0D, 0x10, 0x81}));
    EXPECT_TRUE(preference.isVic(0));
    EXPECT_EQ(preference.getPreferredVic(0), 16);
    EXPECT_TRUE(preference.isDtd(1));
    EXPECT_EQ(preference.getPreferredDtdNum(1), 1);
    EXPECT_FALSE(preference.isVic(2));
    // 255 is the answer for an entry that is not a detailed timing; entry 0 is a VIC.
    EXPECT_EQ(preference.getPreferredDtdNum(0), 255);
    // Timing codes end at 144, which gives 144 - 128 = 16. 145 and 192 are neither kind, and 193
    // reads as a VIC again.
    struct Code
    {
        unsigned char code;
        bool vic;
        bool dtd;
        unsigned char dtdNum;
    } codes[] = {{128, true, false, 255},
                 {144, false, true, 16},
                 {145, false, false, 255},
                 {192, false, false, 255},
                 {193, true, false, 255}};
    for (const Code& c : codes) {
        Scratch one;
        // The block is built by hand, so each code reaches the readers without passing through the
        // add calls.
        one.bytes[0] = 0xE2;
        one.bytes[1] = 0x0D;
        one.bytes[2] = c.code;
        CeaVideoFormatPreferenceDataBlock block(one.block());
        EXPECT_EQ(block.isVic(0), c.vic) << int(c.code);
        EXPECT_EQ(block.isDtd(0), c.dtd) << int(c.code);
        EXPECT_EQ(block.getPreferredDtdNum(0), c.dtdNum) << int(c.code);
    }
    // Two codes are already stored, so only 28 of the 40 calls find room. The extended tag takes
    // the last of the 31 content bytes.
    for (unsigned n = 0; n < 40; ++n) {
        preference.addNextPreferredVic(4);
    }
    EXPECT_EQ(preference.getBase().getContentLength(), 30);
    EXPECT_TRUE(scratch.guardIntact());
}

// A block without map bytes means that every listed VIC is supported, so even index 100 reads as
// true. Setting one index adds map bytes up to the one it needs, and from then on only set bits
// count.
TEST(CeaExtendedDataBlocks, YCbCr420CapabilityMapGrowsAsNeeded)
{
    Scratch scratch;
    CeaYCbCr420CapabilityMapDataBlock map(scratch.block());
    map.initialize();
    EXPECT_TRUE(map.isYCbCr420SupportedGenerally());
    EXPECT_TRUE(map.isYCbCr420SupportedForVicIdx(100));
    // Index 17 is bit 1 of map byte 17 / 8 = 2, so the map grows to three bytes and the last
    // becomes 0x02.
    map.setYCbCr420SupportForVicIdx(17, true);
    EXPECT_EQ(scratch.written(), (std::vector<unsigned char>{0xE4, 0x0F, 0x00, 0x00, 0x02}));
    EXPECT_TRUE(map.isYCbCr420SupportedForVicIdx(17));
    EXPECT_FALSE(map.isYCbCr420SupportedForVicIdx(16));
    // Index 24 would be in a fourth map byte, which does not exist, and so reads as unsupported.
    EXPECT_FALSE(map.isYCbCr420SupportedForVicIdx(24));
    // Index 240 needs map byte 30, the 31st, which no longer fits beside the extended tag and is
    // ignored. 239 is the last bit of the 30th byte, the highest index a block can hold.
    map.setYCbCr420SupportForVicIdx(240, true);
    map.setYCbCr420SupportForVicIdx(239, true);
    EXPECT_EQ(map.getBase().getContentLength(), 30);
    EXPECT_TRUE(map.isYCbCr420SupportedForVicIdx(239));
    EXPECT_TRUE(map.isValid());
    EXPECT_TRUE(scratch.guardIntact());
}

// A block found in an image may claim more than its room: it reads as
// absent, and growing it never passes the end of the data block area.
TEST(CeaDataBlockBase, RoomBoundsReadsAndWrites)
{
    unsigned char bytes[12];
    std::memset(bytes, 0xA5, sizeof(bytes));
    bytes[0] = 0x7F;  // vendor-specific, 31 bytes claimed
    bytes[1] = 0x03;
    bytes[2] = 0x0C;
    bytes[3] = 0x00;
    // A room of 6 covers the header and 5 content bytes, up to bytes[5]. The clock would be
    // bytes[7], so it reads as 0 and cannot be set, while the CEC address at bytes[4] and bytes[5]
    // still works.
    Hdmi hdmi(CeaDataBlockBase(bytes, 6));
    EXPECT_TRUE(hdmi.isHeaderValid());
    EXPECT_EQ(hdmi.getMaxTmdsClockMhz(), 0);
    EXPECT_FALSE(hdmi.setMaxTmdsClockMhz(300));
    hdmi.setCecAddress(0x1234);
    EXPECT_EQ(bytes[4], 0x12);
    EXPECT_EQ(bytes[5], 0x34);
    EXPECT_EQ(bytes[6], 0xA5);
    EXPECT_EQ(hdmi.getBase().getContentLengthInside(), 5u);

    // An empty video block with a room of 4 takes three descriptors. The fourth is refused
    // although the length field could count further, and the byte behind the room keeps its fill.
    unsigned char small[8] = {0x40, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5};
    CeaVideoDataBlock video(CeaDataBlockBase(small, 4));
    EXPECT_TRUE(video.addVideoDescriptor(CeaShortVideoDescriptor(1, false)));
    EXPECT_TRUE(video.addVideoDescriptor(CeaShortVideoDescriptor(2, false)));
    EXPECT_TRUE(video.addVideoDescriptor(CeaShortVideoDescriptor(3, false)));
    EXPECT_FALSE(video.addVideoDescriptor(CeaShortVideoDescriptor(4, false)));
    EXPECT_EQ(small[4], 0xA5);
    unsigned char copy[4];
    // The claimed 32 bytes fit neither the 6 bytes of room nor the 4 bytes of the target.
    EXPECT_FALSE(CeaDataBlockBase(bytes, 6).copyTo(copy, sizeof(copy)));
}

}  // namespace
