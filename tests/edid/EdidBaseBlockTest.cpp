/*
 * Checks the 128-byte EDID base block field by field, then the calls that work on the whole image
 * with its two extension blocks. The tests share one pattern: an EdidImage holds the bytes, edid()
 * gives a view over them, a getter object for one field group changes them, and the raw bytes are
 * compared with values worked out by hand. Many setters return whether they accepted the value.
 * For those the tests often put filler bytes in first, to show that a refused value leaves the
 * field untouched.
 */
#include "EdidImage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The name packs three letters of five bits, A = 1 to Z = 26, into two bytes, high byte first. The
// characters '@' and '[' stand right before A and right after Z and would still fit five bits as 0
// and 27, so the range check has to catch them. "BX" ends too early, so its terminator stands in
// for the third letter.
TEST(EdidVendorProductInfo, ManufacturerNameIsThreeCapitalsOrNothing)
{
    struct Case
    {
        const char* letters;
        bool accepted;
    } cases[] = {{"BXR", true},  {"AAA", true},  {"ZZZ", true}, {"bXR", false},
                 {"BX1", false}, {"B@R", false}, {"BX", false}, {"BX[", false}};
    for (const Case& c : cases) {
        EdidImage image;
        image.put(8, {0x5A, 0xA5});
        Edid edid = image.edid();
        EXPECT_EQ(edid.getVendorInfo().setManufacturerName(c.letters), c.accepted) << c.letters;
        if (c.accepted) {
            // Room for three letters and the terminator that the string below relies on.
            unsigned char printed[4];
            edid.getVendorInfoConst().printManufacturerName(printed);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(printed)), c.letters);
            // Three letters fill 15 bits, so the top bit has to stay 0.
            EXPECT_EQ(image.bytes[8] & 0x80, 0);
        } else {
            EXPECT_EQ(image.bytes[8], 0x5A) << c.letters;
            EXPECT_EQ(image.bytes[9], 0xA5) << c.letters;
        }
    }
    EdidImage image;
    ASSERT_TRUE(image.edid().getVendorInfo().setManufacturerName("BXR"));
    // B = 2, X = 24 and R = 18 give 2 * 1024 + 24 * 32 + 18 = 2834, which is 0x0B12.
    EXPECT_EQ(image.bytes[8], 0x0B);
    EXPECT_EQ(image.bytes[9], 0x12);
}

// Byte 17 holds the year less 1990, so 1990 gives 0, 2245 gives 255, and 1989 and 2246 do not fit.
// Byte 16 holds the week, up to 54. Both are checked before either is written, as the filler 7
// shows.
TEST(EdidVendorProductInfo, DateOfManufactureAndModelYear)
{
    struct Case
    {
        unsigned year;
        unsigned week;
        bool accepted;
        unsigned char byte16;
        unsigned char byte17;
    } cases[] = {{2010, 0, true, 0, 20}, {2245, 54, true, 54, 255}, {1990, 1, true, 1, 0},
                 {2246, 1, false, 7, 7}, {2010, 55, false, 7, 7},   {1989, 1, false, 7, 7}};
    for (const Case& c : cases) {
        EdidImage image;
        image.put(16, {7, 7});
        EdidVendorProductInfo info = image.edid().getVendorInfo();
        EXPECT_EQ(info.setManufactureDate(static_cast<std::uint16_t>(c.year),
                                          static_cast<unsigned char>(c.week)),
                  c.accepted)
            << c.year << "/" << c.week;
        EXPECT_EQ(image.bytes[16], c.byte16) << c.year << "/" << c.week;
        EXPECT_EQ(image.bytes[17], c.byte17) << c.year << "/" << c.week;
    }
    EdidImage image;
    EdidVendorProductInfo info = image.edid().getVendorInfo();
    ASSERT_TRUE(info.setManufactureDate(2010, 12));
    EXPECT_TRUE(info.isWeekOfManufacureInfoPresent());
    EXPECT_EQ(info.getWeekOfManufacure(), 12);
    EXPECT_EQ(info.getYearOfManufacure(), 2010);
    // Both kinds of year share byte 17, and byte 16 tells which one it is. While a week is stored,
    // the model year reads 0.
    EXPECT_EQ(info.getModelYear(), 0);
    ASSERT_TRUE(info.setModelYear(2020));
    // 0xFF in the week byte marks a model year, so setting one gives up the week and the year of
    // manufacture.
    EXPECT_EQ(image.bytes[16], 0xFF);
    EXPECT_TRUE(info.isModelYearInfoPresent());
    EXPECT_EQ(info.getModelYear(), 2020);
    EXPECT_EQ(info.getYearOfManufacure(), 0);
    EXPECT_EQ(info.getWeekOfManufacure(), 0);
    EXPECT_FALSE(info.setModelYear(2246));

    info.setProductCode(0x1234);
    info.setSerialNumber(0xA1B2C3D4);
    // Numbers are stored low byte first: the code 0x1234 starts with 0x34, and the serial number
    // ends with 0xA1 in byte 15.
    EXPECT_EQ(image.bytes[10], 0x34);
    EXPECT_EQ(image.bytes[15], 0xA1);
    EXPECT_EQ(info.getProductCode(), 0x1234);
    EXPECT_EQ(info.getSerialNumber(), 0xA1B2C3D4u);
}

// Version 1 is accepted here with revision 4 but not 5, and version 2 is refused. The refused
// calls leave 1.4 in bytes 18 and 19.
TEST(EdidVersion, OnlyVersionOneWithRevisionUpToFour)
{
    EdidImage image;
    EdidVersion version = image.edid().getVersionInfo();
    EXPECT_FALSE(version.isValid());
    EXPECT_TRUE(version.setVersionAndRevision(1, 4));
    EXPECT_TRUE(version.isValid());
    EXPECT_FALSE(version.setVersionAndRevision(1, 5));
    EXPECT_FALSE(version.setVersionAndRevision(2, 0));
    EXPECT_EQ(image.bytes[18], 1);
    EXPECT_EQ(image.bytes[19], 4);
}

// A landscape ratio is stored in byte 21 as ratio * 100 - 99, so 1.78 gives 79 and 3.54 gives 255.
// A portrait ratio is stored in byte 22 as 100 / ratio - 99, so 0.3 gives 234. The unused byte
// becomes 0. Ratios of 4.0 and 0.25 would both need 301, which is more than a byte holds.
TEST(EdidBasicDisplayInfo, AspectRatioCodes)
{
    struct Case
    {
        float ratio;
        bool accepted;
        unsigned char byte21;
        unsigned char byte22;
    } cases[] = {{1.0f, true, 1, 0},    {1.78f, true, 79, 0}, {0.3f, true, 0, 234},
                 {3.54f, true, 255, 0}, {0.25f, false, 9, 9}, {4.0f, false, 9, 9},
                 {0.0f, false, 9, 9},   {-1.0f, false, 9, 9}};
    for (const Case& c : cases) {
        EdidImage image;
        image.put(21, {9, 9});
        EdidBasicDisplayInfo info = image.edid().getBasicDisplayInfo();
        EXPECT_EQ(info.setAspectRatio(c.ratio), c.accepted) << c.ratio;
        EXPECT_EQ(image.bytes[21], c.byte21) << c.ratio;
        EXPECT_EQ(image.bytes[22], c.byte22) << c.ratio;
    }
}

// The two bytes mean a size in centimetres when both are set and an aspect ratio when one is 0. 79
// reads as (79 + 99) / 100 = 1.78, and 101 in the second byte as 100 / (101 + 99) = 0.5. With both
// at 0 nothing is known, and the screen is neither landscape nor portrait.
TEST(EdidBasicDisplayInfo, ScreenSizeOrAspectRatioOrNeither)
{
    struct Case
    {
        unsigned char h;
        unsigned char v;
        bool size;
        bool ratio;
        bool landscape;
        bool portrait;
        float aspect;
    } cases[] = {{0, 0, false, false, false, false, 0.0f},
                 {60, 34, true, false, true, false, 0.0f},
                 {34, 60, true, false, false, true, 0.0f},
                 {79, 0, false, true, true, false, 1.78f},
                 {0, 101, false, true, false, true, 0.5f}};
    for (const Case& c : cases) {
        EdidImage image;
        image.put(21, {c.h, c.v});
        const EdidBasicDisplayInfo info = image.edid().getBasicDisplayInfoConst();
        EXPECT_EQ(info.isScreenSizeInformationPresent(), c.size);
        EXPECT_EQ(info.isAspectRatioInformationPresent(), c.ratio);
        EXPECT_EQ(info.isLandscapeScreen(), c.landscape);
        EXPECT_EQ(info.isPortraitScreen(), c.portrait);
        EXPECT_FLOAT_EQ(info.getAspectRatio(), c.aspect);
        // A ratio code must not be taken for a width: 79 with a zero second byte gives a width of
        // 0, not 79.
        EXPECT_EQ(info.getScreenSizeHorizontal(), c.size ? c.h : 0);
    }
    EdidImage image;
    EdidBasicDisplayInfo info = image.edid().getBasicDisplayInfo();
    // A size with a zero side would read back as an aspect ratio, so it is refused.
    EXPECT_FALSE(info.setScreenSize(0, 30));
    EXPECT_TRUE(info.setScreenSize(50, 30));
    info.clearScreenSizeAndAspectRatio();
    EXPECT_EQ(image.bytes[21] + image.bytes[22], 0);
}

// Bit 7 of byte 20 decides how the other bits are read. In analogue form they are sync flags, in
// digital form bits 4 to 6 give the colour depth and the low four bits the interface.
TEST(EdidBasicDisplayInfo, VideoInputDefinition)
{
    EdidImage image;
    EdidBasicDisplayInfo info = image.edid().getBasicDisplayInfo();
    info.setAnalogVideoInputDefinition(EdidBasicDisplayInfo::level0,
                                       EdidBasicDisplayInfo::blankLevelIsBlack, true, false, true,
                                       false);
    // 0x08 is separate sync and 0x02 is sync on green, with bit 7 clear for analogue.
    EXPECT_EQ(image.bytes[20], 0x0A);
    EXPECT_TRUE(info.isAnalog());
    EXPECT_TRUE(info.isAnalogSeparateSyncHVSignalsSupported());
    EXPECT_TRUE(info.isAnalogCompositeSyncOnGreenSupported());
    EXPECT_FALSE(info.isAnalogSerrationOnVerticalSyncSupported());
    // The low bits are not empty here, but they are sync flags, so the digital getter has to look
    // at bit 7 first.
    EXPECT_EQ(info.getDigitalInterface(), EdidBasicDisplayInfo::interfaceUndefined);

    info.setDigitalColorDepth(EdidBasicDisplayInfo::colorDepthUndefined);
    // Setting the depth turns the input digital but keeps the low four bits. What was sync flags
    // now stands in the interface field, so after a switch from analogue the interface has to be
    // set too.
    EXPECT_EQ(image.bytes[20], 0x8A);
    EXPECT_FALSE(info.isAnalogSeparateSyncHVSignalsSupported());
    info.setDigitalInterface(EdidBasicDisplayInfo::interfaceHdmiA);
    EXPECT_EQ(image.bytes[20], 0x82);
    info.setDigitalInterface(EdidBasicDisplayInfo::interfaceOther);
    EXPECT_EQ(image.bytes[20], 0x80);
    image.bytes[20] = 0x8C;
    // interfaceOther is written as 0 but also stands for codes without a name of their own, such
    // as 12. Reading it and writing it back would therefore change the byte.
    EXPECT_EQ(info.getDigitalInterface(), EdidBasicDisplayInfo::interfaceOther);
    info.setDigitalColorDepth(EdidBasicDisplayInfo::colorDepth10);
    // The depth goes into bits 4 to 6 as 0x30, and the unknown interface code 12 survives.
    EXPECT_EQ(image.bytes[20], 0xBC);
    EXPECT_EQ(info.getDigitalColorDepth(), EdidBasicDisplayInfo::colorDepth10);
}

// Several setters share byte 24, and each has to keep the bits of the others. The first three give
// 0x04 + 0x02 + 0x08 = 0x0E, then the continuous frequency bit 0x01 and the power bits 0xA0 make
// it 0xAF.
TEST(EdidBasicDisplayInfo, FeatureSupportByte)
{
    EdidImage image;
    EdidBasicDisplayInfo info = image.edid().getBasicDisplayInfo();
    info.setSrgbColorspaceIsDefault(true);
    info.setPreferredTimingModeIncludesNativePixelFormat(true);
    info.setDigitalColorEncodingSupportedFormats(EdidBasicDisplayInfo::rgb444YCrCb444);
    EXPECT_EQ(image.bytes[24], 0x0E);
    info.setDisplayIsContinousFrequency(true);
    info.setPowerFeatureSupport(true, false, true);
    EXPECT_EQ(image.bytes[24], 0xAF);
    EXPECT_TRUE(info.isDigitalYCrCb444Supported());
    EXPECT_FALSE(info.isDigitalYCrCb422Supported());
    // The analogue colour type is read from the same two bits as the digital encodings: the
    // pattern 01 means 4:4:4 there and RGB here.
    EXPECT_EQ(info.getAnalogColorType(), EdidBasicDisplayInfo::rgbColor);
}

// Gamma is stored as gamma * 100 - 100 in one byte, so 2.2 gives 120. 3.55 would give 255, but
// 0xFF means that no gamma is given, so 3.54 is the highest value taken. Numbers like 3.54 have no
// exact float, so the result needs rounding: cutting off the fraction could give 253.
TEST(EdidGammaRepresentation, RangeAndRounding)
{
    struct Case
    {
        float gamma;
        bool accepted;
        unsigned char stored;
    } cases[] = {{2.2f, true, 120},
                 {1.0f, true, 0},
                 {3.54f, true, 254},
                 {3.55f, false, 77},
                 {0.99f, false, 77}};
    for (const Case& c : cases) {
        unsigned char byte = 77;
        EXPECT_EQ(EdidGammaRepresentation(&byte).set(c.gamma), c.accepted) << c.gamma;
        EXPECT_EQ(byte, c.stored) << c.gamma;
    }
    unsigned char byte = 120;
    EdidGammaRepresentation gamma(&byte);
    EXPECT_FLOAT_EQ(gamma.get(), 2.2f);
    EXPECT_TRUE(gamma.isInformationPresent());
    gamma.clear();
    EXPECT_EQ(byte, 0xFF);
    EXPECT_FALSE(gamma.isInformationPresent());
}

// Each coordinate has ten bits: the upper eight get a byte of their own, the lower two are packed
// four to a byte in bytes 25 and 26. Red x 655 is 163 * 4 + 3, so 0xA3 goes to byte 27 and 3 to
// the top of byte 25. With the low bits 2, 3 and 2 of red y, green x and green y, that byte
// becomes 0xEE.
TEST(EdidColorCharacteristics, TenBitCoordinatesShareTheLowBitBytes)
{
    EdidImage image;
    EdidColorCharacteristics colors = image.edid().getColorCharacteristics();
    ASSERT_TRUE(colors.setRedBinary(655, 338));
    ASSERT_TRUE(colors.setGreenBinary(307, 614));
    ASSERT_TRUE(colors.setBlueBinary(154, 61));
    ASSERT_TRUE(colors.setWhiteBinary(320, 337));
    const unsigned char expected[] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    EXPECT_EQ(std::memcmp(image.at(25), expected, sizeof(expected)), 0);
    EXPECT_EQ(colors.getGreenYBinary(), 614);
    EXPECT_FLOAT_EQ(colors.getWhiteX(), 320.0f / 1024.0f);
    // 1024 needs an eleventh bit, and 1.0 * 1024 is that same number, so the range ends below 1.0.
    // A refusal leaves the valid partner coordinate unwritten too.
    EXPECT_FALSE(colors.setBlueBinary(1024, 0));
    EXPECT_FALSE(colors.setRed(1.0f, 0.5f));
    EXPECT_FALSE(colors.setRed(-0.1f, 0.5f));
    EXPECT_EQ(std::memcmp(image.at(25), expected, sizeof(expected)), 0);
    ASSERT_TRUE(colors.setWhite(0.3125f, 0.329f));
    EXPECT_EQ(colors.getWhiteXBinary(), 320);
    // 0.329 * 1024 is 336.9, which is rounded to 337 and not cut to 336.
    EXPECT_EQ(colors.getWhiteYBinary(), 337);
}

// Timings count from the top bit of byte 35: number n is bit 0x80 >> (n % 8) of byte 35 + n / 8.
// Number 23 is thus the last bit of byte 37.
TEST(EdidEstablishedTimings, BitOrderAndBounds)
{
    EdidImage image;
    EdidEstablishedTimings timings = image.edid().getEstablishedTiming();
    timings.setTimingSupported(EdidEstablishedTimings::timing640x480at60, true);
    EXPECT_EQ(image.bytes[35], 0x20);
    timings.setTimingSupported(23, true);
    EXPECT_EQ(image.bytes[37], 0x01);
    // Number 24 would land in byte 38, where the standard timings begin, so it has to be ignored.
    timings.setTimingSupported(24, true);
    EXPECT_FALSE(timings.isTimingSupported(24));
    EXPECT_EQ(image.bytes[38], 0);
    timings.setEveryNonManufacturerIsSupported();
    // Number 16 is the last timing with a fixed meaning, and the rest of byte 37 is for
    // manufacturers. The bit set for number 23 above is cleared as well.
    EXPECT_EQ(image.bytes[37], 0x80);
    EXPECT_TRUE(timings.isTimingSupported(16));
    EXPECT_FALSE(timings.isTimingSupported(17));
    timings.setNothingIsSupported();
    EXPECT_FALSE(timings.isTimingSupported(0));
}

// Byte 0 is the width / 8 - 31, and byte 1 has the aspect ratio in its top two bits and the rate
// less 60 below. 1920 gives 240 - 31 = 0xD1, and 5:4 at 75 Hz gives 0x80 + 15 = 0x8F. 2296 would
// need 256, 248 would give 0, and 124 Hz would need 64 in six bits.
TEST(EdidStandardTiming, EncodingAndRanges)
{
    struct Case
    {
        unsigned pixels;
        EdidStandardTiming::AspectRatio_t aspect;
        unsigned refresh;
        bool accepted;
        unsigned char byte0;
        unsigned char byte1;
    } cases[] = {
        {1920, EdidStandardTiming::ratio16to9, 60, true, 0xD1, 0xC0},
        {1024, EdidStandardTiming::ratio4to3, 60, true, 0x61, 0x40},
        {1280, EdidStandardTiming::ratio5to4, 75, true, 0x81, 0x8F},
        {2296, EdidStandardTiming::ratio16to10, 60, false, 0x01, 0x01},
        {248, EdidStandardTiming::ratio16to10, 60, false, 0x01, 0x01},
        {1920, EdidStandardTiming::ratio16to9, 124, false, 0x01, 0x01},
        {1920, EdidStandardTiming::ratio16to9, 59, false, 0x01, 0x01},
    };
    for (const Case& c : cases) {
        EdidImage image;
        EdidStandardTiming timing = image.edid().getStandardTiming(9);  // entry 1
        // 01 01 is the mark of an unused entry, and it must still stand after a refusal.
        timing.setUnused();
        EXPECT_EQ(timing.setStandardTiming(static_cast<std::uint16_t>(c.pixels), c.aspect,
                                           static_cast<unsigned char>(c.refresh)),
                  c.accepted)
            << c.pixels;
        EXPECT_EQ(image.bytes[40], c.byte0) << c.pixels;
        EXPECT_EQ(image.bytes[41], c.byte1) << c.pixels;
    }
    EdidImage image;
    EdidStandardTiming timing = image.edid().getStandardTiming(0);
    timing.setUnused();
    // Decoded like a normal entry, 01 01 would be 256 pixels at 61 Hz, so the getters have to test
    // for the mark first.
    EXPECT_EQ(timing.getHorizontalPixelCnt(), 0);
    EXPECT_EQ(timing.getRefreshRate(), 0);
    ASSERT_TRUE(timing.setStandardTiming(1280, EdidStandardTiming::ratio5to4, 75));
    EXPECT_EQ(timing.getHorizontalPixelCnt(), 1280);
    EXPECT_EQ(timing.getRefreshRate(), 75);
    EXPECT_EQ(timing.getAspectRatio(), EdidStandardTiming::ratio5to4);
}

// initialize writes the header and clears the rest, checksum included. The header alone adds up to
// 6 * 255, which leaves 250, so the block is not valid until recalculateChecksum has run.
TEST(Edid, InitializeClearAndChecksums)
{
    EdidImage image;
    std::memset(image.bytes, 0x33, sizeof(image.bytes));
    Edid edid = image.edid();
    edid.initialize();
    EXPECT_TRUE(edid.isHeaderValid());
    EXPECT_FALSE(edid.isBaseChecksumValid());
    for (unsigned i = 8; i < Edid::kSize; ++i) {
        ASSERT_EQ(image.bytes[i], 0) << i;
    }
    edid.recalculateChecksum();
    EXPECT_TRUE(edid.isHeaderAndChecksumValid());
    image.bytes[3] = 0xFE;
    EXPECT_FALSE(edid.isHeaderValid());

    EdidImage copy;
    Edid other = copy.edid();
    other.loadFrom(&edid);
    // The whole image is copied as it is, even with the header byte just broken.
    EXPECT_EQ(std::memcmp(copy.bytes, image.bytes, Edid::kSize), 0);
    unsigned char out[Edid::kSize];
    other.copyTo(out);
    EXPECT_EQ(std::memcmp(out, image.bytes, Edid::kSize), 0);
    other.clear();
    // clear takes the header away too, unlike initialize.
    EXPECT_EQ(copy.bytes[1], 0);
}

// Which extension blocks the look-ups find for a given count and tags.
TEST(Edid, ExtensionLookUpsKeepToTheTwoBlocks)
{
    struct Case
    {
        unsigned count;
        unsigned tag1;
        unsigned tag2;
        int ceaIndex;
        int displayIdIndex;
        int displayIdIgnoringCount;
        int emptyIndex;
    } cases[] = {
        {0, 0x02, 0x70, -1, -1, 1, -1}, {1, 0x02, 0x70, 0, -1, 1, -1},
        {1, 0x70, 0x00, -1, 0, 0, -1},  {2, 0x02, 0x70, 0, 1, 1, -1},
        {5, 0x70, 0x02, 1, 0, 0, -1},   {255, 0x00, 0x00, -1, -1, -1, 0},
        {1, 0x02, 0x00, 0, -1, -1, -1},
    };
    // Byte 126 is the extension count, and the tags stand in the first byte of blocks 1 and 2.
    // Index 0 means block 1. A count of 5 or 255 is treated as 2, the blocks the image has room
    // for, and a block past the count is not found unless the count is ignored. The empty tag
    // follows the same rule: with a count of 1, a zero tag in block 2 is not reported.
    for (const Case& c : cases) {
        EdidImage image;
        image.bytes[126] = static_cast<unsigned char>(c.count);
        image.bytes[128] = static_cast<unsigned char>(c.tag1);
        image.bytes[256] = static_cast<unsigned char>(c.tag2);
        const Edid edid = image.edid();
        EXPECT_EQ(edid.getExtensionIndex(edidExtensionCea), c.ceaIndex) << c.count;
        EXPECT_EQ(edid.hasCeaExtension(), c.ceaIndex >= 0) << c.count;
        EXPECT_EQ(edid.getExtensionIndex(edidExtensionDisplayId), c.displayIdIndex) << c.count;
        EXPECT_EQ(edid.hasDisplayId(), c.displayIdIndex >= 0) << c.count;
        EXPECT_EQ(edid.getExtensionIndexIgnoreExtensionCount(edidExtensionDisplayId),
                  c.displayIdIgnoringCount)
            << c.count;
        EXPECT_EQ(edid.hasDisplayIdIgnoreExtensionCount(), c.displayIdIgnoringCount >= 0);
        EXPECT_EQ(edid.getExtensionIndex(edidExtensionEmpty), c.emptyIndex) << c.count;
        // A failed look-up gives the start of the base block, not null. Callers have to check the
        // index or the matching has call first, or they would read the base block as an extension.
        const auto blockOf = [&](int index) {
            return index < 0 ? image.bytes : image.bytes + 128 * (index + 1);
        };
        EXPECT_EQ(edid.getExtensionDataConst(), blockOf(c.ceaIndex));
        EXPECT_EQ(edid.getDisplayIdDataConst(), blockOf(c.displayIdIndex));
        EXPECT_EQ(edid.getDisplayIdDataIgnoreExtensionCountConst(),
                  blockOf(c.displayIdIgnoringCount));
        EXPECT_EQ(edid.getFirstEmptyExtensionDataConst(), blockOf(c.emptyIndex));
    }
}

// The combined check covers the base block here but not a counted DisplayID block, whose damage
// goes unnoticed. A caller who needs that block intact has to check its own structure.
TEST(Edid, CountedDisplayIdBlockIsValidOnTheBaseBlockAlone)
{
    EdidImage image;
    Edid edid = image.edid();
    edid.initialize();
    edid.setExtensionCount(1);
    image.bytes[128] = 0x70;
    edid.recalculateChecksum();
    image.bytes[140] = 0x55;  // block 1 no longer adds up to zero
    EXPECT_TRUE(edid.hasDisplayId());
    EXPECT_FALSE(edid.hasCeaExtension());
    EXPECT_TRUE(edid.isHeaderAndChecksumValid());
}

// With a count of 1, block 2 is outside the image proper: recalculation must not write its
// checksums in bytes 382 and 383, and its wrong sum must not make the image invalid.
TEST(Edid, RecalculateChecksumLeavesTheUncountedBlockAlone)
{
    EdidImage image;
    Edid edid = image.edid();
    edid.initialize();
    edid.setExtensionCount(1);
    image.put(128, {0x02, 0x03, 0x04, 0x00});
    image.put(256, {0x70, 0x12, 0x79, 0x03});
    image.bytes[383] = 0x5A;
    edid.recalculateChecksum();
    EXPECT_TRUE(edid.isHeaderAndChecksumValid());
    EXPECT_FALSE(edid.hasDisplayId());
    EXPECT_TRUE(edid.hasDisplayIdIgnoreExtensionCount());
    EXPECT_EQ(image.bytes[383], 0x5A);
    EXPECT_EQ(image.bytes[382], 0);

    image.bytes[200] = 1;  // the counted CEA block no longer adds up
    EXPECT_FALSE(edid.isHeaderAndChecksumValid());
}

// Four descriptors of 18 bytes start at byte 54. Larger indexes wrap instead of running past the
// last one: 5 becomes 1, at 54 + 18 = 72.
TEST(Edid, DescriptorAndStandardTimingIndexesWrap)
{
    EdidImage image;
    Edid edid = image.edid();
    EXPECT_EQ(edid.getDescriptor(0), image.at(54));
    EXPECT_EQ(edid.getDescriptor(3), image.at(108));
    EXPECT_EQ(edid.getDescriptor(5), image.at(72));
    EXPECT_EQ(edid.getDescriptorConst(4), image.at(54));
}

}  // namespace
