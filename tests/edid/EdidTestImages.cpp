/*
 * Builds whole EDID images through the setters of the edid classes, from a small DVI image to HDMI
 * ones with a CEA block and, in one case, a DisplayID section. A builder runs writeBase first,
 * then fills the four descriptors, then adds the CEA block if it has one and appends data blocks
 * to it. The start of the detailed timing area is set after the last data block and before a CEA
 * timing is added; the base checksum comes last. Edid, CeaExtension and the block classes are
 * views, so passing them by value still writes into the caller's bytes.
 */
#include "EdidTestImages.h"

#include "edid/CeaColorimetryDataBlock.h"
#include "edid/CeaExtension.h"
#include "edid/CeaHdrStaticMetadataDataBlock.h"
#include "edid/CeaVideoFormatPreferenceDataBlock.h"
#include "edid/CeaYCbCr420CapabilityMapDataBlock.h"
#include "edid/CeaYCbCr420VideoDataBlock.h"
#include "edid/DisplayIdStructure.h"
#include "edid/EdidDisplayRangeLimitsAndTimingDescriptor.h"
#include "edid/EdidDummyDescriptor.h"
#include "edid/EdidStringDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

namespace EdidTestImages {
namespace {

using Timing = FactoryDetailedTimings::DetailedTiming_t;

// The fields are active pixels, horizontal blanking, front porch and sync width, then the same
// four for lines, the pixel clock in units of 10 kHz, and flags. The refresh rate follows from
// them: 25180000 / ((640 + 160) * (480 + 45)) = 59.95 Hz.
constexpr Timing k640x480 = {640, 160, 16, 96, 480, 45, 10, 2, 2518, 0x02};
constexpr Timing k1080p60 = {1920, 280, 88, 44, 1080, 45, 4, 5, 14850, 0x1A};
constexpr Timing k1080p50 = {1920, 720, 528, 44, 1080, 45, 4, 5, 14850, 0x1A};
constexpr Timing k720p60 = {1280, 370, 110, 40, 720, 30, 5, 5, 7425, 0x1A};
// An interlaced timing counts the lines of one field, so 1080i has 540 here, and 74250000 / (2200
// * 562) = 60.05 is the field rate.
constexpr Timing k1080i60 = {1920, 280, 88, 44, 540, 22, 2, 5, 7425, 0x1B};
constexpr Timing k5120x1440 = {5120, 80, 8, 32, 1440, 21, 7, 8, 22768, 0x12};

// In 0x90 and 0x84 the top bit marks a native format, so they stand for VIC 16 and VIC 4; the
// others are plain VICs. With its header byte the block takes 29 bytes.
const unsigned char kSvdAll[] = {0x90, 0x84, 0x83, 0x01, 0x12, 0x13, 0x07, 0x14, 0x05, 0x20,
                                 0x21, 0x22, 0x1F, 0x09, 0x0B, 0x0D, 0x0F, 0x16, 0x18, 0x1A,
                                 0x1C, 0x1E, 0x24, 0x26, 0x2E, 0x2F, 0x31, 0x33};
// The first byte holds the format code in bits 6 to 3 and the channel count less one below it:
// 0x09 is format 1 with two channels, 0x0F the same with eight. Ten descriptors of three bytes
// make 30, and the five-bit length of a data block ends at 31, so an eleventh would not fit.
const CeaShortAudioDescriptor::AudioDescriptor_t kAudioAll[] = {
    {{0x09, 0x7F, 0x07}}, {{0x0F, 0x7F, 0x07}}, {{0x17, 0x7F, 0xFF}}, {{0x3F, 0x7F, 0xFF}},
    {{0x37, 0x7F, 0xFF}}, {{0x57, 0x7F, 0x00}}, {{0x5F, 0x7F, 0x01}}, {{0x67, 0x7F, 0x00}},
    {{0x6F, 0x7F, 0x00}}, {{0x77, 0x7F, 0x00}}};
// Format 1 with two channels; 0x07 in the second byte sets the sample rates 32, 44.1 and 48 kHz.
const CeaShortAudioDescriptor::AudioDescriptor_t kAudio2ch = {{0x09, 0x07, 0x07}};

void writeTiming(EdidDetailedTimingDescriptor dtd, const Timing& t)
{
    // Builders pass uninitialized stack buffers and reuse one for a second timing. Bytes that no
    // setter below touches, such as the borders, have to be zero as well.
    std::memset(dtd.getDataRaw(), 0, EdidDetailedTimingDescriptor::kSize);
    dtd.setPixelClock(t.pixelClock);
    dtd.setHorizontalAddressablePixelCnt(t.hActive);
    dtd.setHorizontalBlankingPixelCnt(t.hBlank);
    dtd.setHorizontalFrontPorchPixelCnt(t.hFrontPorch);
    dtd.setHorizontalSyncPulseWidth(t.hSyncWidth);
    dtd.setVerticalAddressableLineCnt(t.vActive);
    dtd.setVerticalBlankingLineCnt(t.vBlank);
    dtd.setVerticalFrontPorchLineCnt(static_cast<unsigned char>(t.vFrontPorch));
    dtd.setVerticalSyncPulseWidth(static_cast<unsigned char>(t.vSyncWidth));
    // The image size in millimetres takes the pixel numbers: 1920x1080 gives 1920 mm by 1080 mm,
    // and an interlaced timing gets its 540 field lines.
    dtd.setHorizontalImageSizeMm(t.hActive);
    dtd.setVerticalImageSizeMm(t.vActive);
    dtd.setInterlaced((t.flags & FactoryDetailedTimings::kInterlaced) != 0);
    dtd.setStereoSupport(EdidDetailedTimingDescriptor::noStereo);
    dtd.setDigitalSepareteSync((t.flags & FactoryDetailedTimings::kVerticalSyncPositive) != 0,
                               (t.flags & FactoryDetailedTimings::kHorizontalSyncPositive) != 0);
}

// Fills the base block up to its descriptors. It starts with initialize, so it has to run before
// the other writers. universal selects the established and standard timings and the continuous
// frequency flag, hdmi adds YCbCr 4:4:4 to the colour formats, and revision decides the interface
// field.
void writeBase(Edid edid, unsigned char revision, bool universal, bool hdmi)
{
    edid.initialize();
    edid.getVendorInfo().setManufacturerName("BXR");
    edid.getVendorInfo().setManufactureDate(2010, 0);
    edid.getVersionInfo().setVersionAndRevision(1, revision);
    EdidBasicDisplayInfo display = edid.getBasicDisplayInfo();
    display.setDigitalColorDepth(EdidBasicDisplayInfo::colorDepthUndefined);
    // The interface field exists since EDID 1.4, so a revision 3 image leaves it undefined.
    display.setDigitalInterface(revision == 4 ? EdidBasicDisplayInfo::interfaceHdmiA
                                              : EdidBasicDisplayInfo::interfaceUndefined);
    display.clearScreenSizeAndAspectRatio();
    display.getGamma().set(2.2f);
    display.setDigitalColorEncodingSupportedFormats(hdmi ? EdidBasicDisplayInfo::rgb444YCrCb444
                                                         : EdidBasicDisplayInfo::rgb444);
    display.setSrgbColorspaceIsDefault(true);
    display.setPreferredTimingModeIncludesNativePixelFormat(true);
    display.setDisplayIsContinousFrequency(universal);
    EdidColorCharacteristics colors = edid.getColorCharacteristics();
    // Coordinates are 10-bit fractions of 1024: 655 / 1024 = 0.640 and 338 / 1024 = 0.330. The
    // four pairs are the sRGB primaries and white point, in keeping with the sRGB flag set above.
    colors.setRedBinary(655, 338);
    colors.setGreenBinary(307, 614);
    colors.setBlueBinary(154, 61);
    colors.setWhiteBinary(320, 337);
    if (universal) {
        edid.getEstablishedTiming().setEveryNonManufacturerIsSupported();
        // The loop below indexes this table up to kStandardTimingCount, so it needs one entry per
        // slot. A standard timing has a width and an aspect ratio from which the height follows:
        // 1280 at 5:4 is 1280x1024.
        const struct
        {
            std::uint16_t pixels;
            EdidStandardTiming::AspectRatio_t aspect;
            unsigned char hz;
        } standard[] = {{1024, EdidStandardTiming::ratio4to3, 60},
                        {1280, EdidStandardTiming::ratio16to9, 60},
                        {1280, EdidStandardTiming::ratio16to10, 60},
                        {1280, EdidStandardTiming::ratio5to4, 60},
                        {1280, EdidStandardTiming::ratio5to4, 75},
                        {1600, EdidStandardTiming::ratio4to3, 60},
                        {1920, EdidStandardTiming::ratio16to9, 60},
                        {1920, EdidStandardTiming::ratio16to10, 60}};
        for (unsigned i = 0; i < Edid::kStandardTimingCount; ++i) {
            edid.getStandardTiming(i).setStandardTiming(standard[i].pixels, standard[i].aspect,
                                                        standard[i].hz);
        }
    } else {
        edid.getEstablishedTiming().setNothingIsSupported();
        for (unsigned i = 0; i < Edid::kStandardTimingCount; ++i) {
            edid.getStandardTiming(i).setUnused();
        }
    }
}

// Writes the third descriptor. The rates are in Hz and kHz, the clock is in MHz.
void writeRangeLimits(Edid edid, unsigned minHz, unsigned maxHz, unsigned minKhz, unsigned maxKhz,
                      unsigned clockMhz)
{
    EdidDisplayRangeLimitsAndTimingDescriptor limits(edid.getDescriptor(2));
    limits.initialize();
    limits.setVerticalRates(static_cast<std::uint16_t>(minHz), static_cast<std::uint16_t>(maxHz));
    limits.setHorizontalRates(static_cast<std::uint16_t>(minKhz),
                              static_cast<std::uint16_t>(maxKhz));
    limits.setMaximumPixelClockMhz(static_cast<std::uint16_t>(clockMhz));
    limits.setExtensionType(EdidDisplayRangeLimitsAndTimingDescriptor::rangeLimitsOnly);
}

// Writes the fourth descriptor, whose text field has 13 characters; Univ_HDMI_ALL and
// H5120x1440p30 fill it completely.
void writeName(Edid edid, const char* name)
{
    EdidStringDescriptor text(edid.getDescriptor(3));
    text.initialize(EdidStringDescriptor::monitorName);
    text.loadFromString(name);
}

// Builds a data block in a scratch buffer and appends it.
template <typename Build>
void append(CeaExtension cea, Build build)
{
    // The block that build returns refers to this buffer, which lives until append returns.
    unsigned char scratch[CeaDataBlockBase::kMaxSize] = {};
    cea.addDataBlock(build(scratch));
}

void appendAudio(CeaExtension cea, const CeaShortAudioDescriptor::AudioDescriptor_t* descriptors,
                 unsigned count)
{
    append(cea, [&](unsigned char* scratch) {
        CeaAudioDataBlock audio(scratch);
        audio.initialize();
        for (unsigned i = 0; i < count; ++i) {
            // The block starts empty and grows by one per pass, so the new descriptor has index i.
            audio.addNewDescriptor();
            audio.getDescriptor(i).loadFrom(&descriptors[i]);
        }
        return audio.getBase();
    });
}

void appendSpeakers(CeaExtension cea, bool all)
{
    append(cea, [&](unsigned char* scratch) {
        CeaSpeakerAllocationDataBlock speakers(scratch);
        speakers.initialize();
        // The mask doubles from 0x01 up to last: with all set this gives the seven bits of 0x7F,
        // otherwise the front left and right pair alone.
        const unsigned last = all ? 0x40u : 0x01u;
        for (unsigned mask = 1; mask <= last; mask <<= 1) {
            speakers.setSpeakerPresent(mask, true);
        }
        return speakers.getBase();
    });
}

void appendPlainHdmi(CeaExtension cea, std::uint16_t clockMhz)
{
    append(cea, [&](unsigned char* scratch) {
        CeaHdmiVendorSpecificDataBlock hdmi(scratch);
        hdmi.initialize(CeaHdmiVendorSpecificDataBlock::noLatency, false, false, 0, 1);
        hdmi.setCecAddress(0x1000);
        hdmi.setAiSupport(true);
        hdmi.setMaxTmdsClockMhz(clockMhz);
        return hdmi.getBase();
    });
}

void appendForum(CeaExtension cea)
{
    append(cea, [](unsigned char* scratch) {
        CeaHdmiForumVendorSpecificDataBlock forum(scratch);
        forum.initialize(true, false, 600);
        return forum.getBase();
    });
}

void appendHdrAndColorimetry(CeaExtension cea)
{
    append(cea, [](unsigned char* scratch) {
        CeaHdrStaticMetadataDataBlock hdr(scratch);
        hdr.initialize(0);
        hdr.setEotfSupport(CeaHdrStaticMetadataDataBlock::traditionalGammaSdr, true);
        hdr.setEotfSupport(CeaHdrStaticMetadataDataBlock::smpteSt2084, true);
        hdr.setStaticMetadataType1Support(true);
        return hdr.getBase();
    });
    append(cea, [](unsigned char* scratch) {
        CeaColorimetryDataBlock colorimetry(scratch);
        colorimetry.initialize();
        colorimetry.setColorimetrySupport(CeaColorimetryDataBlock::bt2020Ycc, true);
        colorimetry.setColorimetrySupport(CeaColorimetryDataBlock::bt2020Rgb, true);
        return colorimetry.getBase();
    });
}

// The order of vics is the order of preference, the most wanted first. These are VIC numbers,
// whereas appendVideo takes raw descriptor bytes, in which the top bit may mark a native format.
void appendPreference(CeaExtension cea, std::initializer_list<unsigned> vics)
{
    append(cea, [&](unsigned char* scratch) {
        CeaVideoFormatPreferenceDataBlock preference(scratch);
        preference.initialize();
        for (unsigned vic : vics) {
            preference.addNextPreferredVic(static_cast<CeaVic_t>(vic));
        }
        return preference.getBase();
    });
}

void appendVideo(CeaExtension cea, std::initializer_list<unsigned> bytes)
{
    append(cea, [&](unsigned char* scratch) {
        CeaVideoDataBlock video(scratch);
        video.initialize();
        for (unsigned byte : bytes) {
            video.addVideoDescriptor(CeaShortVideoDescriptor(static_cast<unsigned char>(byte)));
        }
        return video.getBase();
    });
}

// Counts the extension only while it is built, as the generator does for
// the DisplayID block that stays uncounted.
CeaExtension addCea(Edid edid)
{
    // getFirstEmptyExtensionData goes by the count: with 1 it gives the block at byte 128, with 2
    // the one at byte 256. The count therefore rises before the call, and it stays raised when
    // addCea returns.
    edid.setExtensionCount(static_cast<unsigned char>(edid.getExtensionCount() + 1));
    CeaExtension cea(edid.getFirstEmptyExtensionData());
    cea.initialize(0);
    return cea;
}

}  // namespace

void buildDvi(Edid edid)
{
    writeBase(edid, 3, false, false);
    writeTiming(EdidDetailedTimingDescriptor(edid.getDescriptor(0)), k640x480);
    EdidDummyDescriptor(edid.getDescriptor(1)).initialize();
    // The limits enclose the one timing: 59.95 Hz, 25180 / 800 = 31.5 kHz and 25 MHz.
    writeRangeLimits(edid, 59, 61, 30, 32, 25);
    writeName(edid, "D640x480p60");
    edid.recalculateChecksum();
}

void buildUniversalHdmi(Edid edid)
{
    writeBase(edid, 4, true, true);
    writeTiming(EdidDetailedTimingDescriptor(edid.getDescriptor(0)), k1080p60);
    writeTiming(EdidDetailedTimingDescriptor(edid.getDescriptor(1)), k1080p50);
    // writeRangeLimits does not serve here, as this descriptor also carries a CVT definition. The
    // extension type is set before that part is filled.
    EdidDisplayRangeLimitsAndTimingDescriptor limits(edid.getDescriptor(2));
    limits.initialize();
    limits.setVerticalRates(15, 120);
    limits.setHorizontalRates(15, 255);
    limits.setMaximumPixelClockMhz(170);
    limits.setExtensionType(EdidDisplayRangeLimitsAndTimingDescriptor::cvt);
    EdidCvtSupportDefinition cvt = limits.getCvtSupportDefinition();
    cvt.initialize();
    // The correction counts quarter megahertz to take off the maximum: 170 - 20 * 0.25 = 165 MHz,
    // the clock that the HDMI block names too.
    cvt.setMaxPixelClockCorrection(20);
    cvt.setMaxActivePixelsPerLine(0);
    for (unsigned r = 0; r < EdidCvtSupportDefinition::ratioInvalid; ++r) {
        cvt.setAspectRatioSupport(static_cast<EdidCvtSupportDefinition::AspectRatio_t>(r), true);
    }
    cvt.setPreferredAspectRatio(EdidCvtSupportDefinition::ratio16to9);
    cvt.setReducedBlankingSupport(true);
    cvt.setStandardBlankingSupport(true);
    cvt.setHorizontalShrinkSupport(true);
    cvt.setHorizontalStrechSupport(true);
    cvt.setVerticalShrinkSupport(true);
    cvt.setVerticalStrechSupport(true);
    cvt.setPreferredRefreshRate(60);
    writeName(edid, "Univ_HDMI_ALL");

    CeaExtension cea = addCea(edid);
    cea.setUnderscanItByDefault(true);
    cea.setBasicAudioSupport(true);
    cea.setYCrCb444Support(true);
    cea.setYCrCb422Support(true);
    cea.setNativeFormatCount(1);
    append(cea, [](unsigned char* scratch) {
        CeaVideoDataBlock video(scratch);
        video.initialize();
        for (unsigned char svd : kSvdAll) {
            video.addVideoDescriptor(CeaShortVideoDescriptor(svd));
        }
        return video.getBase();
    });
    appendAudio(cea, kAudioAll, 10);
    appendSpeakers(cea, true);
    appendPlainHdmi(cea, 165);
    // 1080p60, 1080p50 and 720p60, the formats of the image's three detailed timings in the same
    // order.
    appendPreference(cea, {16, 31, 4});
    // This fixes where the data blocks end and the timings begin, so a block must not be appended
    // after it.
    cea.setDetailedTimingAreaStartToMinimum();
    unsigned char dtd[EdidDetailedTimingDescriptor::kSize];
    writeTiming(EdidDetailedTimingDescriptor(dtd), k720p60);
    cea.addDetailedTiming(EdidDetailedTimingDescriptor(dtd));
    edid.recalculateChecksum();
}

void buildHdmi2WithDisplayId(Edid edid)
{
    writeBase(edid, 3, false, true);
    writeTiming(EdidDetailedTimingDescriptor(edid.getDescriptor(0)), k640x480);
    EdidDummyDescriptor(edid.getDescriptor(1)).initialize();
    // The limits fit the 5120x1440 timing of the DisplayID section, not the 640x480 one in the
    // base block: 227680 / 5200 = 43.8 kHz at 29.97 Hz.
    writeRangeLimits(edid, 28, 30, 42, 44, 227);
    writeName(edid, "H5120x1440p30");

    CeaExtension cea = addCea(edid);
    cea.setUnderscanItByDefault(true);
    cea.setBasicAudioSupport(true);
    appendVideo(cea, {0x01});
    appendAudio(cea, kAudioAll, 10);
    appendSpeakers(cea, true);
    appendPlainHdmi(cea, 165);
    appendForum(cea);
    appendPreference(cea, {1});
    appendHdrAndColorimetry(cea);
    cea.setDetailedTimingAreaStartToMinimum();
    cea.recalculateChsum();

    // Raises the count for a moment to get the address of the third block, then puts it back, so
    // the DisplayID block stays uncounted. The base checksum covers the count and is computed
    // after that.
    edid.setExtensionCount(2);
    unsigned char* third = edid.getFirstEmptyExtensionData();
    edid.setExtensionCount(1);
    std::memset(third, 0, Edid::kBlockSize);
    DisplayIdStructure section(third);
    section.initialize();
    section.setProductPrimaryUseCase(DisplayIdStructure::television);
    unsigned char product[DisplayIdDataBlockBase::kMaxSize] = {};
    DisplayIdProductIdentificationDataBlock identification(product);
    identification.initialize();
    const unsigned char bxr[] = {'B', 'X', 'R'};
    // A block that does not fit would leave an image other than the one named.
    EXPECT_FALSE(identification.setVendorId(bxr).hasError());
    EXPECT_FALSE(identification.setProductName(bxr, 3).hasError());
    EXPECT_FALSE(section.addDataBlock(identification.getBase()).hasError());
    unsigned char timingBytes[DisplayIdDataBlockBase::kMaxSize] = {};
    DisplayIdDetailedTimingDataBlock timings(timingBytes);
    timings.initialize();
    DisplayIdTypeIDetailedTimingDescriptor wide;
    wide.fillWithFactoryTiming(&k5120x1440);
    // This mark lets the DisplayID timing win over VIC 1, which the CEA preference block names.
    wide.setPreferredDetailedTiming(true);
    DisplayIdTypeIDetailedTimingDescriptor vga;
    vga.fillWithFactoryTiming(&k640x480);
    EXPECT_FALSE(timings.addDetailedTimingDescriptor(wide).hasError());
    EXPECT_FALSE(timings.addDetailedTimingDescriptor(vga).hasError());
    EXPECT_FALSE(section.addDataBlock(timings.getBase()).hasError());
    section.recalculateChsum();
    edid.recalculateChecksum();
}

void buildHdmi2With420(Edid edid)
{
    writeBase(edid, 3, false, true);
    writeTiming(EdidDetailedTimingDescriptor(edid.getDescriptor(0)), k1080p60);
    writeTiming(EdidDetailedTimingDescriptor(edid.getDescriptor(1)), k720p60);
    writeRangeLimits(edid, 23, 61, 26, 68, 150);
    writeName(edid, "H2_420_TEST");

    CeaExtension cea = addCea(edid);
    cea.setUnderscanItByDefault(true);
    cea.setBasicAudioSupport(true);
    cea.setYCrCb444Support(true);
    cea.setNativeFormatCount(1);
    // VIC 16 marked as native, then VICs 4, 5 and 0x60 = 96.
    appendVideo(cea, {0x90, 0x04, 0x05, 0x60});
    appendAudio(cea, &kAudio2ch, 1);
    appendSpeakers(cea, false);
    append(cea, [](unsigned char* scratch) {
        CeaHdmiVendorSpecificDataBlock hdmi(scratch);
        hdmi.initialize(CeaHdmiVendorSpecificDataBlock::progressiveAndInterlacedLatency, true, true,
                        1, 0);
        hdmi.setCecAddress(0x2000);
        hdmi.setColorDepthSupport(CeaHdmiVendorSpecificDataBlock::depth30, true);
        hdmi.setMaxTmdsClockMhz(300);
        hdmi.setLatency(CeaHdmiVendorSpecificDataBlock::videoLatency, 20);
        hdmi.setLatency(CeaHdmiVendorSpecificDataBlock::audioLatency, 40);
        // HDMI VICs have a numbering of their own: 1 is 3840x2160 at 30 Hz, not the 640x480 of CEA
        // VIC 1.
        hdmi.setVic(0, 1);
        hdmi.set3dFormatSupport(CeaHdmiVendorSpecificDataBlock::framePacking, true);
        hdmi.set3dFormatSupport(CeaHdmiVendorSpecificDataBlock::topAndBottom, true);
        hdmi.set3dSupportForVic(0, true);
        return hdmi.getBase();
    });
    appendForum(cea);
    append(cea, [](unsigned char* scratch) {
        CeaYCbCr420VideoDataBlock video420(scratch);
        video420.initialize();
        // VIC 97 is absent from the video block above, so it is offered in YCbCr 4:2:0 alone.
        video420.addVideoDescriptor(CeaShortVideoDescriptor(97, false));
        return video420.getBase();
    });
    append(cea, [](unsigned char* scratch) {
        CeaYCbCr420CapabilityMapDataBlock map(scratch);
        map.initialize();
        // The index counts from 0 through the video block: 3 is its fourth descriptor, VIC 96,
        // which thereby takes 4:2:0 as well.
        map.setYCbCr420SupportForVicIdx(3, true);
        return map.getBase();
    });
    appendPreference(cea, {16, 97});
    cea.setDetailedTimingAreaStartToMinimum();
    unsigned char dtd[EdidDetailedTimingDescriptor::kSize];
    writeTiming(EdidDetailedTimingDescriptor(dtd), k1080i60);
    cea.addDetailedTiming(EdidDetailedTimingDescriptor(dtd));
    // writeTiming clears the buffer, so nothing of the interlaced timing is left in it.
    writeTiming(EdidDetailedTimingDescriptor(dtd), k1080p50);
    cea.addDetailedTiming(EdidDetailedTimingDescriptor(dtd));
    edid.recalculateChecksum();
}

}  // namespace EdidTestImages
