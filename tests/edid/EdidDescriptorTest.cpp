/*
 * Checks the 18-byte descriptors of the EDID base block: how a slot is classified, and how each
 * kind lays out its fields. Each test puts a descriptor object over a zeroed or filled slot of raw
 * bytes, calls its setters and compares the bytes, then often reads the values back. Calls on the
 * object change the slot directly, so several objects can look at the same bytes, as when the
 * identifier checks what initialize has written. Limits are tested on both sides, and for a
 * refused value the bytes are often checked to be unchanged.
 */
#include "EdidImage.h"

#include "edid/EdidColorManagementDataDescriptor.h"
#include "edid/EdidColorPointDescriptor.h"
#include "edid/EdidCvt3ByteCodeDescriptors.h"
#include "edid/EdidDescriptorIdentifier.h"
#include "edid/EdidDetailedTimingDescriptor.h"
#include "edid/EdidDisplayDescriptorHeaderChecker.h"
#include "edid/EdidDisplayRangeLimitsAndTimingDescriptor.h"
#include "edid/EdidDummyDescriptor.h"
#include "edid/EdidEstablishedTimings3Descriptor.h"
#include "edid/EdidStandardTimingsDescriptor.h"
#include "edid/EdidStringDescriptor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Type = EdidDescriptorIdentifier::DescriptorType_t;

// One zeroed slot. A blank one already has a valid display descriptor header, with tag 0.
struct Descriptor
{
    unsigned char bytes[18] = {};
};

// A nonzero clock in bytes 0 and 1 makes the slot a detailed timing, whatever the later bytes say:
// the first row has the tag of a monitor name and is still a timing. With a zero clock, byte 2
// must be 0 and byte 3 is the tag. Header and type are separate answers, as tag 0x05 shows: its
// header is valid, but it belongs to no known type.
TEST(EdidDescriptorIdentifier, ClassifiesByClockHeaderAndTag)
{
    struct Case
    {
        unsigned byte0;
        unsigned byte1;
        unsigned byte2;
        unsigned tag;
        bool headerValid;
        Type type;
    } cases[] = {
        {0x01, 0x00, 0x00, 0xFC, false, EdidDescriptorIdentifier::detailedTiming},
        {0x00, 0x01, 0x00, 0x00, false, EdidDescriptorIdentifier::detailedTiming},
        {0x00, 0x00, 0x00, 0x10, true, EdidDescriptorIdentifier::dummy},
        {0x00, 0x00, 0x00, 0xFC, true, EdidDescriptorIdentifier::string},
        {0x00, 0x00, 0x00, 0xFE, true, EdidDescriptorIdentifier::string},
        {0x00, 0x00, 0x00, 0xFF, true, EdidDescriptorIdentifier::string},
        {0x00, 0x00, 0x00, 0xF7, true, EdidDescriptorIdentifier::establishedTimings3},
        {0x00, 0x00, 0x00, 0xF8, true, EdidDescriptorIdentifier::cvt3ByteCodes},
        {0x00, 0x00, 0x00, 0xF9, true, EdidDescriptorIdentifier::colorManagement},
        {0x00, 0x00, 0x00, 0xFA, true, EdidDescriptorIdentifier::standardTimings},
        {0x00, 0x00, 0x00, 0xFB, true, EdidDescriptorIdentifier::colorPoint},
        {0x00, 0x00, 0x00, 0xFD, true, EdidDescriptorIdentifier::rangeLimits},
        {0x00, 0x00, 0x00, 0x05, true, EdidDescriptorIdentifier::invalid},
        {0x00, 0x00, 0x00, 0x11, false, EdidDescriptorIdentifier::invalid},
        {0x00, 0x00, 0x01, 0xFC, false, EdidDescriptorIdentifier::invalid},
    };
    for (const Case& c : cases) {
        Descriptor d;
        d.bytes[0] = static_cast<unsigned char>(c.byte0);
        d.bytes[1] = static_cast<unsigned char>(c.byte1);
        d.bytes[2] = static_cast<unsigned char>(c.byte2);
        d.bytes[3] = static_cast<unsigned char>(c.tag);
        EXPECT_EQ(EdidDescriptorIdentifier(d.bytes).getDescriptorType(), c.type) << c.tag;
        // For a detailed timing these bytes are no header, so the checker is not asked.
        if (c.byte0 == 0 && c.byte1 == 0) {
            EXPECT_EQ(EdidDisplayDescriptorHeaderChecker(d.bytes).isValid(), c.headerValid)
                << c.tag;
        }
    }
}

// Sizes of 12 bits are split: the low eight bits have their own byte, and the high four share a
// byte with a neighbour. 1920 is 0x780 and 280 is 0x118, so bytes 2 to 4 are 80 18 71. Setting one
// of the pair must keep the other's half.
TEST(EdidDetailedTimingDescriptor, FieldsRoundTripAndShareTheirNibbles)
{
    Descriptor d;
    EdidDetailedTimingDescriptor dtd(d.bytes);
    // A zero clock means the slot is not a timing at all.
    EXPECT_FALSE(dtd.isValid());
    // The clock counts in steps of 10 kHz, so 14850 is 148.5 MHz, stored low byte first as 02 3A.
    dtd.setPixelClock(14850);
    ASSERT_TRUE(dtd.setHorizontalAddressablePixelCnt(1920));
    ASSERT_TRUE(dtd.setHorizontalBlankingPixelCnt(280));
    ASSERT_TRUE(dtd.setVerticalAddressableLineCnt(1080));
    ASSERT_TRUE(dtd.setVerticalBlankingLineCnt(45));
    ASSERT_TRUE(dtd.setHorizontalFrontPorchPixelCnt(88));
    ASSERT_TRUE(dtd.setHorizontalSyncPulseWidth(44));
    ASSERT_TRUE(dtd.setVerticalFrontPorchLineCnt(4));
    ASSERT_TRUE(dtd.setVerticalSyncPulseWidth(5));
    ASSERT_TRUE(dtd.setHorizontalImageSizeMm(1920));
    ASSERT_TRUE(dtd.setVerticalImageSizeMm(1080));
    dtd.setDigitalSepareteSync(true, true);
    const unsigned char expected[] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                      0x2C, 0x45, 0x00, 0x80, 0x38, 0x74, 0x00, 0x00, 0x1E};
    EXPECT_EQ(std::memcmp(d.bytes, expected, sizeof(expected)), 0);
    EXPECT_TRUE(dtd.isValid());
    // 148,500,000 / ((1920 + 280) * (1080 + 45)) = 60.
    EXPECT_FLOAT_EQ(dtd.getRefreshRate(), 60.0f);
    EXPECT_EQ(dtd.getHorizontalAddressablePixelCnt(), 1920);
    EXPECT_EQ(dtd.getVerticalBlankingLineCnt(), 45);
    EXPECT_EQ(dtd.getHorizontalSyncPulseWidth(), 44);
    EXPECT_EQ(dtd.getVerticalFrontPorchLineCnt(), 4);
    EXPECT_TRUE(dtd.isDigitalSeparateSyncVsPositive());
    EXPECT_TRUE(dtd.isDigitalSeparateSyncHsPositive());
    EXPECT_FALSE(dtd.isDigitalCompositeSync());

    // Porches and sync widths keep their top bits together in byte 11. 1023 is 0x3FF, so 0xFF goes
    // to byte 8 and the other two bits to the top of byte 11.
    ASSERT_TRUE(dtd.setHorizontalFrontPorchPixelCnt(1023));
    EXPECT_EQ(d.bytes[8], 0xFF);
    EXPECT_EQ(d.bytes[11] >> 6, 3);
    const unsigned char byte11 = d.bytes[11];
    // Each value is one above its field: 10 bits for the front porch, 6 for the vertical sync
    // width and 12 for the active width. The range check has to come before the first write, or
    // half a value would remain.
    EXPECT_FALSE(dtd.setHorizontalFrontPorchPixelCnt(1024));
    EXPECT_FALSE(dtd.setVerticalSyncPulseWidth(64));
    EXPECT_FALSE(dtd.setHorizontalAddressablePixelCnt(4096));
    EXPECT_EQ(d.bytes[11], byte11);
    EXPECT_EQ(d.bytes[2], 0x80);

    Descriptor empty;
    // Blank totals are zero, so the rate is given as 0 instead of dividing by them.
    EXPECT_FLOAT_EQ(EdidDetailedTimingDescriptor(empty.bytes).getRefreshRate(), 0.0f);
}

// The stereo mode is split over bits 6, 5 and 0 of byte 17, around the sync bits and below the
// interlace bit. Starting from 0x9F shows both sides: bit 0 has to be cleared where the mode does
// not want it, and the other bits, 0x9E, have to survive.
TEST(EdidDetailedTimingDescriptor, StereoAndSyncFlags)
{
    struct Case
    {
        EdidDetailedTimingDescriptor::StereoSupport_t stereo;
        unsigned char bits;
    } cases[] = {
        {EdidDetailedTimingDescriptor::noStereo, 0x00},
        {EdidDetailedTimingDescriptor::fieldSequentialRight, 0x20},
        {EdidDetailedTimingDescriptor::fieldSequentialLeft, 0x40},
        {EdidDetailedTimingDescriptor::interleavedRightEven, 0x21},
        {EdidDetailedTimingDescriptor::interleavedLeftEven, 0x41},
        {EdidDetailedTimingDescriptor::fourWayInterleaved, 0x60},
        {EdidDetailedTimingDescriptor::sideBySideInterleaved, 0x61},
    };
    for (const Case& c : cases) {
        Descriptor d;
        d.bytes[17] = 0x9F;
        EdidDetailedTimingDescriptor dtd(d.bytes);
        dtd.setStereoSupport(c.stereo);
        EXPECT_EQ(d.bytes[17], 0x9E | c.bits) << int(c.stereo);
        EXPECT_EQ(dtd.getStereoSupport(), c.stereo);
    }
    Descriptor d;
    EdidDetailedTimingDescriptor dtd(d.bytes);
    dtd.setAnalogSync(true, false, true);
    EXPECT_TRUE(dtd.isAnalogSyncBipolarComposite());
    EXPECT_TRUE(dtd.isAnalogSyncOnAllColorSignals());
    EXPECT_FALSE(dtd.isAnalogSyncWithSerrations());
    dtd.setDigitalCompositeSync(true);
    // Bits 4 and 3 give the kind of sync, and the bits below them change meaning with it. Digital
    // composite is 0x10 and its serrations are 0x04. The analogue questions must answer false from
    // here on.
    EXPECT_EQ(d.bytes[17], 0x16);
    EXPECT_TRUE(dtd.isDigitalCompositeSyncWithSerrations());
    EXPECT_FALSE(dtd.isAnalogSyncBipolarComposite());
    dtd.setInterlaced(true);
    EXPECT_TRUE(dtd.isInterlaced());
}

// A text shorter than 13 characters ends with a line feed and is padded with spaces. A text of
// exactly 13 fills the field and has no line feed. The old text shows that a longer one is refused
// whole, not cut.
TEST(EdidStringDescriptor, TextsUpToThirteenCharacters)
{
    struct Case
    {
        const char* text;
        bool accepted;
        const char* stored;  // bytes 5-17
    } cases[] = {
        {"ABC", true, "ABC\n         "},
        {"", true, "\n            "},
        {"Univ_HDMI_ALL", true, "Univ_HDMI_ALL"},
        {"Fourteen chars", false, "old old old o"},
    };
    for (const Case& c : cases) {
        Descriptor d;
        std::memcpy(d.bytes + 5, "old old old o", 13);
        EdidStringDescriptor text(d.bytes);
        EXPECT_EQ(text.loadFromString(c.text), c.accepted) << c.text;
        // The field has no terminating zero, so the length has to be given.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(d.bytes + 5), 13), c.stored) << c.text;
    }
    Descriptor d;
    EdidStringDescriptor text(d.bytes);
    text.initialize(EdidStringDescriptor::monitorName);
    EXPECT_TRUE(text.isValid());
    EXPECT_EQ(d.bytes[3], 0xFC);
    EXPECT_EQ(d.bytes[5], 0x0A);
    EXPECT_EQ(d.bytes[17], 0x20);
    ASSERT_TRUE(text.loadFromString("D640x480p60"));
    unsigned char out[EdidStringDescriptor::kPrintSize];
    text.printString(out);
    EXPECT_STREQ(reinterpret_cast<char*>(out), "D640x480p60");
    // Without a line feed to stop at, printing has to end after 13 characters and still add the
    // terminator.
    std::memset(d.bytes + 5, 'x', 13);
    text.printString(out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), std::string(13, 'x'));
    text.setType(EdidStringDescriptor::otherType);
    // otherType names no single tag that could be written, so setting it changes nothing.
    EXPECT_EQ(text.getType(), EdidStringDescriptor::monitorName);
    d.bytes[3] = 0x10;
    EXPECT_FALSE(text.isValid());
}

// Rates above 255 Hz are stored less 255, with a flag in byte 4: 0x02 for the maximum and 0x01 for
// the minimum. 24 to 300 gives 24, 45 and flag 0x02. 510 is the highest, since 511 would leave
// 256. A minimum of 0 or one above the maximum is refused, and nothing is written.
TEST(EdidDisplayRangeLimitsAndTimingDescriptor, RatesClockAndSupportCode)
{
    struct RateCase
    {
        unsigned min;
        unsigned max;
        bool accepted;
        unsigned char flags;
        unsigned char byte5;
        unsigned char byte6;
    } rates[] = {
        {24, 300, true, 0x02, 24, 45}, {59, 61, true, 0x00, 59, 61}, {256, 510, true, 0x03, 1, 255},
        {60, 50, false, 0x00, 0, 0},   {0, 60, false, 0x00, 0, 0},   {1, 511, false, 0x00, 0, 0},
    };
    for (const RateCase& c : rates) {
        Descriptor d;
        EdidDisplayRangeLimitsAndTimingDescriptor limits(d.bytes);
        limits.initialize();
        EXPECT_EQ(limits.setVerticalRates(static_cast<std::uint16_t>(c.min),
                                          static_cast<std::uint16_t>(c.max)),
                  c.accepted)
            << c.min << "-" << c.max;
        EXPECT_EQ(d.bytes[4], c.flags);
        EXPECT_EQ(d.bytes[5], c.byte5);
        EXPECT_EQ(d.bytes[6], c.byte6);
        if (c.accepted) {
            EXPECT_EQ(limits.getVerticalMinimumRateHz(), c.min);
            EXPECT_EQ(limits.getVerticalMaximumRateHz(), c.max);
        }
    }
    // The clock is stored in steps of 10 MHz and rounded to the nearest: 164 gives 16, 165 gives
    // 17. The limits apply before rounding, so 2551 is refused although it is nearest to 255, and
    // 4 is refused because it would become 0.
    struct ClockCase
    {
        unsigned mhz;
        bool accepted;
        unsigned char byte9;
    } clocks[] = {{164, true, 16},   {165, true, 17},  {5, true, 1},
                  {2550, true, 255}, {2551, false, 0}, {4, false, 0}};
    for (const ClockCase& c : clocks) {
        Descriptor d;
        EdidDisplayRangeLimitsAndTimingDescriptor limits(d.bytes);
        EXPECT_EQ(limits.setMaximumPixelClockMhz(static_cast<std::uint16_t>(c.mhz)), c.accepted)
            << c.mhz;
        EXPECT_EQ(d.bytes[9], c.byte9) << c.mhz;
    }

    Descriptor d;
    EdidDisplayRangeLimitsAndTimingDescriptor limits(d.bytes);
    limits.initialize();
    // Without an extension, bytes 11 to 17 hold a line feed and six spaces instead of data.
    const unsigned char padding[] = {0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    EXPECT_EQ(std::memcmp(d.bytes + 11, padding, sizeof(padding)), 0);
    ASSERT_TRUE(limits.setVerticalRates(59, 61));
    ASSERT_TRUE(limits.setHorizontalRates(30, 32));
    ASSERT_TRUE(limits.setMaximumPixelClockMhz(30));
    limits.setExtensionType(EdidDisplayRangeLimitsAndTimingDescriptor::rangeLimitsOnly);
    const unsigned char example[] = {0x00, 0x00, 0x00, 0xFD, 0x00, 0x3B, 0x3D, 0x1E, 0x20,
                                     0x03, 0x01, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    EXPECT_EQ(std::memcmp(d.bytes, example, sizeof(example)), 0);
    EXPECT_TRUE(limits.isValid());
    d.bytes[4] = 0x01;  // a minimum offset without its maximum
    EXPECT_FALSE(limits.isFlagByteValid());
    // Since the maximum cannot lie below the minimum, an offset for the minimum alone is
    // contradictory. The getter then gives 0 rather than a rate decoded from byte 5.
    EXPECT_EQ(limits.getVerticalMinimumRateHz(), 0);
    d.bytes[4] = 0;
    limits.setExtensionType(EdidDisplayRangeLimitsAndTimingDescriptor::cvt);
    EXPECT_EQ(d.bytes[10], 0x04);
    EXPECT_EQ(limits.getExtensionType(), EdidDisplayRangeLimitsAndTimingDescriptor::cvt);
    // unknownExtension is an answer for reading, such as for code 3 below. As a value to write it
    // is ignored.
    limits.setExtensionType(EdidDisplayRangeLimitsAndTimingDescriptor::unknownExtension);
    EXPECT_EQ(d.bytes[10], 0x04);
    d.bytes[10] = 0x03;
    EXPECT_EQ(limits.getExtensionType(),
              EdidDisplayRangeLimitsAndTimingDescriptor::unknownExtension);
}

TEST(EdidCvtSupportDefinition, FieldsAndRanges)
{
    struct PixelCase
    {
        unsigned pixels;
        bool accepted;
        unsigned char byte1;
        unsigned char byte2;
    } cases[] = {{4096, true, 0x02, 0x00},
                 {0, true, 0x00, 0x00},
                 {8184, true, 0x03, 0xFF},
                 {4100, false, 0x55, 0x55},
                 {8192, false, 0x55, 0x55}};
    // The width is stored divided by 8 in ten bits, the top two in byte 1 and the rest in byte 2.
    // 4096 / 8 = 512 gives 2 and 0x00, and 8184 gives 1023. 4100 is no multiple of 8, and 8192
    // would need 1024.
    for (const PixelCase& c : cases) {
        unsigned char bytes[7] = {0, 0x55, 0x55, 0, 0, 0, 0};
        EdidCvtSupportDefinition cvt(bytes);
        EXPECT_EQ(cvt.setMaxActivePixelsPerLine(static_cast<std::uint16_t>(c.pixels)), c.accepted)
            << c.pixels;
        EXPECT_EQ(bytes[1] & 0x03, c.byte1 & 0x03) << c.pixels;
        // The upper six bits of byte 1 belong to the clock correction and have to survive.
        EXPECT_EQ(bytes[1] & 0xFC, 0x54) << c.pixels;
        EXPECT_EQ(bytes[2], c.byte2) << c.pixels;
    }

    unsigned char bytes[7] = {1, 2, 3, 4, 5, 6, 7};
    EdidCvtSupportDefinition cvt(bytes);
    cvt.initialize();
    EXPECT_EQ(bytes[0], 0x11);
    // 20 goes into the upper six bits of byte 1, 20 * 4 = 0x50, and 64 would need a seventh bit.
    ASSERT_TRUE(cvt.setMaxPixelClockCorrection(20));
    EXPECT_FALSE(cvt.setMaxPixelClockCorrection(64));
    ASSERT_TRUE(cvt.setMaxActivePixelsPerLine(0));
    // The loop runs one step past the real ratios on purpose: ratioInvalid must be ignored. The
    // five ratios fill the top bits of byte 3, which gives 0xF8.
    for (unsigned r = 0; r <= EdidCvtSupportDefinition::ratioInvalid; ++r) {
        cvt.setAspectRatioSupport(static_cast<EdidCvtSupportDefinition::AspectRatio_t>(r), true);
    }
    cvt.setPreferredAspectRatio(EdidCvtSupportDefinition::ratio16to9);
    // The second call must not disturb the choice of 16:9, which is 0x20 in byte 4. Reduced
    // blanking adds 0x10.
    cvt.setPreferredAspectRatio(EdidCvtSupportDefinition::ratioInvalid);
    cvt.setReducedBlankingSupport(true);
    EXPECT_FALSE(cvt.setPreferredRefreshRate(0));
    ASSERT_TRUE(cvt.setPreferredRefreshRate(60));
    // The universal image's whole definition is checked against its dump.
    const unsigned char expected[] = {0x11, 0x50, 0x00, 0xF8, 0x30, 0x00, 0x3C};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(expected)), 0);
    EXPECT_TRUE(cvt.isValid());
    EXPECT_TRUE(cvt.isAspectRatioSupported(EdidCvtSupportDefinition::ratio15to9));
    EXPECT_FALSE(cvt.isAspectRatioSupported(EdidCvtSupportDefinition::ratioInvalid));
    // The top three bits now hold code 7, which stands for no ratio, so the whole definition stops
    // being valid.
    bytes[4] = 0xE0;
    EXPECT_EQ(cvt.getPreferredAspectRatio(), EdidCvtSupportDefinition::ratioInvalid);
    EXPECT_FALSE(cvt.isValid());
}

TEST(EdidDescriptors, InitializeLaysDownValidDescriptors)
{
    Descriptor d;
    // A filled slot shows that initialize writes each byte a valid descriptor needs. On a zeroed
    // slot a forgotten byte could pass unseen.
    std::memset(d.bytes, 0xAA, sizeof(d.bytes));
    EdidDummyDescriptor(d.bytes).initialize();
    EXPECT_TRUE(EdidDummyDescriptor(d.bytes).isValid());
    EXPECT_EQ(EdidDescriptorIdentifier(d.bytes).getDescriptorType(),
              EdidDescriptorIdentifier::dummy);
    // A dummy descriptor carries no data, so even its last byte has to stay 0.
    d.bytes[17] = 1;
    EXPECT_FALSE(EdidDummyDescriptor(d.bytes).isValid());

    // The lambdas capture nothing, so they convert to plain function pointers and the kinds can
    // share one loop. Each lays its descriptor down and says whether the bytes pass that kind's
    // own check.
    struct Kind
    {
        Type type;
        bool (*build)(unsigned char*);
    } kinds[] = {
        {EdidDescriptorIdentifier::colorPoint,
         [](unsigned char* p) {
             EdidColorPointDescriptor(p).initialize();
             return EdidColorPointDescriptor(p).isValid();
         }},
        {EdidDescriptorIdentifier::standardTimings,
         [](unsigned char* p) {
             EdidStandardTimingsDescriptor(p).initialize();
             // The descriptor has room for six timings, so index 7 also tries an index past the
             // end.
             return EdidStandardTimingsDescriptor(p).isValid() &&
                    EdidStandardTimingsDescriptor(p).getStandardTiming(7).isUnused();
         }},
        {EdidDescriptorIdentifier::colorManagement,
         [](unsigned char* p) {
             EdidColorManagementDataDescriptor(p).initialize();
             return EdidColorManagementDataDescriptor(p).isValid();
         }},
        {EdidDescriptorIdentifier::cvt3ByteCodes,
         [](unsigned char* p) {
             EdidCvt3ByteCodeDescriptors(p).initialize();
             return EdidCvt3ByteCodeDescriptors(p).isValid();
         }},
        {EdidDescriptorIdentifier::establishedTimings3,
         [](unsigned char* p) {
             EdidEstablishedTimings3Descriptor(p).initialize();
             return EdidEstablishedTimings3Descriptor(p).isValid();
         }},
        {EdidDescriptorIdentifier::rangeLimits,
         [](unsigned char* p) {
             EdidDisplayRangeLimitsAndTimingDescriptor(p).initialize();
             // initialize sets no rates, and a rate of 0 is not acceptable, so just the extension
             // field is checked here.
             return EdidDisplayRangeLimitsAndTimingDescriptor(p).isExtensionFieldValidNoExtension();
         }},
    };
    for (const Kind& kind : kinds) {
        Descriptor k;
        std::memset(k.bytes, 0xAA, sizeof(k.bytes));
        EXPECT_TRUE(kind.build(k.bytes)) << int(kind.type);
        EXPECT_EQ(EdidDescriptorIdentifier(k.bytes).getDescriptorType(), kind.type);
    }
}

TEST(EdidDescriptors, RareKindsKeepTheirFields)
{
    Descriptor d;
    EdidColorPointDescriptor point(d.bytes);
    point.initialize();
    EXPECT_EQ(d.bytes[9], 0xFF);  // the first white point's gamma is not given
    // A descriptor holds two white points, and index 3 wraps to the second one, whose x has its
    // upper bits in byte 12.
    EdidWhitePoint white = point.getWhitePoint(3);
    ASSERT_TRUE(white.setBinary(1023, 5));
    EXPECT_EQ(white.getXBinary(), 1023);
    EXPECT_EQ(white.getYBinary(), 5);
    EXPECT_FALSE(white.setBinary(1024, 0));
    EXPECT_FALSE(white.set(-0.5f, 0.3f));
    // 1.0 * 1024 would be 1024, one more than ten bits hold.
    EXPECT_FALSE(white.set(1.0f, 0.3f));
    ASSERT_TRUE(white.set(0.5f, 0.25f));
    // 0.5 * 1024 = 512, and its upper eight bits are 512 / 4 = 128.
    EXPECT_EQ(d.bytes[12], 128);
    EXPECT_TRUE(white.isValid());

    Descriptor m;
    EdidColorManagementDataDescriptor management(m.bytes);
    management.initialize();
    management.setGreen(0x1234, 0xABCD);
    EXPECT_EQ(management.getGreenA3(), 0x1234);
    EXPECT_EQ(management.getGreenA2(), 0xABCD);
    // Each colour takes two numbers of 16 bits, low byte first. Green follows the four bytes of
    // red and so starts at byte 10.
    EXPECT_EQ(m.bytes[10], 0x34);

    Descriptor c;
    EdidCvt3ByteCodeDescriptors codes(c.bytes);
    codes.initialize();
    // Four codes of three bytes start at byte 6, and index 5 wraps to 1.
    EdidCvt3ByteCode code = codes.getDescriptor(5);  // entry 1 at byte 9
    ASSERT_TRUE(code.setActiveLineCount(0xABC));
    EXPECT_FALSE(code.setActiveLineCount(4096));
    code.setAspectRatio(EdidCvt3ByteCode::ratio16to10);
    code.setPreferredVerticalRate(EdidCvt3ByteCode::rate75);
    code.setVerticalRateSupport(EdidCvt3ByteCode::rate85, true);
    code.set60HzWithReducedBlankingSupport(true);
    // The 12-bit line count 0xABC puts 0xBC in the first byte and 0xA at the top of the second,
    // where 16:10 adds 0x08. The third byte is 0x40 for the preferred 75 Hz, 0x02 for 85 Hz and
    // 0x01 for 60 Hz with reduced blanking.
    EXPECT_EQ(c.bytes[9], 0xBC);
    EXPECT_EQ(c.bytes[10], 0xA8);
    EXPECT_EQ(c.bytes[11], 0x43);
    EXPECT_TRUE(codes.isValid());
    // The low two bits of the second byte are reserved, and a set one makes the descriptor
    // invalid.
    c.bytes[10] |= 0x01;
    EXPECT_FALSE(codes.isValid());

    Descriptor e;
    EdidEstablishedTimings3Descriptor timings(e.bytes);
    timings.initialize();
    // The high hex digit of a timing number counts bytes from byte 6, and the low digit is the
    // bit: 0x57 is bit 7 of byte 11. 0x60 would be byte 12, past the timings, and 0x08 would be a
    // bit number 8, so both are ignored.
    timings.setTimingSupport(0x57, true);
    timings.setTimingSupport(0x60, true);
    timings.setTimingSupport(0x08, true);
    EXPECT_EQ(e.bytes[11], 0x80);
    EXPECT_TRUE(timings.isTimingSupported(0x57));
    EXPECT_FALSE(timings.isTimingSupported(0x60));
    EXPECT_EQ(e.bytes[12], 0);
    EXPECT_TRUE(timings.isValid());
    // The setter accepts a reserved bit inside the range. It is isValid that reports it
    // afterwards.
    timings.setTimingSupport(0x50, true);  // a reserved bit
    EXPECT_FALSE(timings.isValid());

    unsigned char gtf[7] = {};
    EdidGtfSecondaryCurveBlock curve(gtf);
    // C is stored doubled in one byte, so 127 is the most it can take: 128 would need 256.
    EXPECT_FALSE(curve.set(128, 600, 128, 20));
    ASSERT_TRUE(curve.set(40, 600, 128, 20));
    EXPECT_EQ(curve.getC(), 40);
    EXPECT_EQ(curve.getM(), 600);
    EXPECT_EQ(curve.getK(), 128);
    EXPECT_EQ(curve.getJ(), 20);
}

}  // namespace
