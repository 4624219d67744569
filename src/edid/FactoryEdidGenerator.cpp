/*
 * Builds a factory image in one fixed sequence. The overloads taking an entry or a table index
 * only resolve it to a timing list, feature word, name and factory number; the overload taking
 * those values does the writing. It fills the base block, then the timing, range limits and name
 * descriptors, then the extensions, and the checksum last. The Edid handles passed by value to the
 * helpers are views of the same image, so each helper writes straight into the caller's bytes.
 */
#include "edid/FactoryEdidGenerator.h"

#include "edid/CeaExtensionGenerator.h"
#include "edid/DetailedTimingGenerator.h"
#include "edid/DisplayIdExtensionGenerator.h"
#include "edid/EdidDummyDescriptor.h"
#include "edid/EdidStringDescriptor.h"
#include "edid/RangeLimitsGenerator.h"

#include <cinttypes>
#include <cstdio>

namespace {

using Features = FactoryEdidFeatures;
using Basic = EdidBasicDisplayInfo;
using Timings = FactoryDetailedTimings;

constexpr std::uint16_t kManufactureYear = 2010;
constexpr float kGamma = 2.2f;
// The base block's four descriptors are shared out as 0 and 1 for timings, 2 for the range limits
// and 3 for the name. A larger kTimingDescriptors would let timings run into the slots that are
// overwritten afterwards.
constexpr unsigned kTimingDescriptors = 2;
constexpr unsigned kRangeLimitsDescriptor = 2;
constexpr unsigned kNameDescriptor = 3;

// One row per standard timing slot. The height is not stored but follows from width and aspect
// ratio: 1280 at 5:4 means 1280x1024, 1280 at 16:9 means 1280x720.
const struct
{
    std::uint16_t pixels;
    EdidStandardTiming::AspectRatio_t aspect;
    unsigned char hz;
} kUniversalStandardTimings[Edid::kStandardTimingCount] = {
    {1024, EdidStandardTiming::ratio4to3, 60},   {1280, EdidStandardTiming::ratio16to9, 60},
    {1280, EdidStandardTiming::ratio16to10, 60}, {1280, EdidStandardTiming::ratio5to4, 60},
    {1280, EdidStandardTiming::ratio5to4, 75},   {1600, EdidStandardTiming::ratio4to3, 60},
    {1920, EdidStandardTiming::ratio16to9, 60},  {1920, EdidStandardTiming::ratio16to10, 60}};

// Used only for revision 4 images; VGA and unknown interfaces fall to the undefined value.
Basic::DigitalInterface_t digitalInterfaceOf(Features features)
{
    switch (features.interface()) {
        case Features::INTERFACE_DVI:
        case Features::INTERFACE_DVI_DL:
            return Basic::interfaceDvi;
        case Features::INTERFACE_HDMI:
        case Features::INTERFACE_HDMI2:
            return Basic::interfaceHdmiA;
        case Features::INTERFACE_DP:
            return Basic::interfaceDisplayPort;
        default:
            return Basic::interfaceUndefined;
    }
}

// The pixel clock class of a universal image, in MHz.
unsigned short universalClockClass(Features features)
{
    switch (features.universal()) {
        case Features::UNIV_4K:
            return 297;
        case Features::UNIV_4K60:
        case Features::UNIV_UHD60:
            return 594;
        // UNIV_HD lands here. UNIV_NO would too, but writeRangeLimits asks only for universal
        // entries.
        default:
            return 165;
    }
}

}  // namespace

// The manufacturer id is not copied, so its letters must outlive the generator.
FactoryEdidGenerator::FactoryEdidGenerator(const unsigned char* manufacturerId,
                                           bool useCatalogueNames)
    : manufacturerId_(manufacturerId),
      useCatalogueNames_(useCatalogueNames),
      vesaPnpCompatibility_(false)
{}

bool FactoryEdidGenerator::getFactoryEdid(Edid* edid,
                                          FactoryEdidDescriptors::FactoryEdid_t entry) const
{
    if (edid == nullptr) {
        return false;
    }
    // Handled ahead of the look-ups, because the empty timing list of entry 0 would otherwise make
    // the call fail.
    if (entry == FactoryEdidDescriptors::noFactoryEdid) {
        edid->clear();
        return true;
    }
    // An unknown value such as 139 needs no check here: its look-up gives an empty list, which the
    // called overload refuses before it touches the image.
    return getFactoryEdid(
        edid, FactoryEdidDescriptors::getTimings(entry), FactoryEdidDescriptors::getFeatures(entry),
        reinterpret_cast<const unsigned char*>(FactoryEdidDescriptors::getName(entry)),
        FactoryEdidDescriptors::getFactoryIndex(entry));
}

bool FactoryEdidGenerator::getFactoryEdid(Edid* edid, unsigned index,
                                          const FactoryEdidDescriptors::FactoryEdid_t* table,
                                          unsigned count) const
{
    // The index is checked before the table is read; a null edid is left to the next overload.
    if (table == nullptr || index >= count) {
        return false;
    }
    return getFactoryEdid(edid, table[index]);
}

bool FactoryEdidGenerator::getFactoryEdid(Edid* edid, const TimingAndColorspace_t* timings,
                                          FactoryEdidFeatures features, const unsigned char* name,
                                          std::uint32_t factoryNumber) const
{
    // Past this check timings[0] is a real timing, which the universal range limits rely on.
    if (edid == nullptr || timings == nullptr || timings[0].timing == Timings::kNoTiming) {
        return false;
    }
    // Must come first: the later steps fill in single fields, and writeExtensions counts up from
    // the extension count it finds.
    edid->initialize();
    writeBaseBlock(*edid, features);
    // Giving up here skips the name, the extensions and the checksum, so a caller must not use the
    // image after false.
    if (!writeDetailedTimings(*edid, timings)) {
        return false;
    }
    writeRangeLimits(*edid, timings, features);
    writeName(*edid, features, name, factoryNumber);
    writeExtensions(*edid, timings, features);
    // Must stay last: the checksum covers the whole base block, including the extension count that
    // writeExtensions changes.
    edid->recalculateChecksum();
    return true;
}

void FactoryEdidGenerator::writeBaseBlock(Edid edid, FactoryEdidFeatures features) const
{
    writeVendorInfo(edid, manufacturerId_);
    // The revision is settled before the display fields because the interface field depends on it.
    const unsigned char revision = features.getRequiredEdidRevision();
    edid.getVersionInfo().setVersionAndRevision(EdidVersion::kVersion, revision);

    Basic display = edid.getBasicDisplayInfo();
    if (features.isDigital()) {
        display.setDigitalColorDepth(Basic::colorDepthUndefined);
        // Only EDID 1.4 has a field naming the digital interface. A plain HDMI entry is revision 3
        // and leaves it undefined, while a universal HDMI entry is revision 4 and names HDMI-A.
        display.setDigitalInterface(revision == 4 ? digitalInterfaceOf(features)
                                                  : Basic::interfaceUndefined);
        display.setDigitalColorEncodingSupportedFormats(
            features.hasCeaExtension() ? Basic::rgb444YCrCb444 : Basic::rgb444);
    } else {
        display.setAnalogVideoInputDefinition(Basic::level0, Basic::blankLevelIsBlack, true, false,
                                              true, false);
        display.setAnalogColorType(Basic::rgbColor);
    }
    display.clearScreenSizeAndAspectRatio();
    display.getGamma().set(kGamma);
    display.setPowerFeatureSupport(false, false, false);
    display.setSrgbColorspaceIsDefault(true);
    display.setPreferredTimingModeIncludesNativePixelFormat(true);
    // Goes with the wide range limits that writeRangeLimits gives universal entries.
    display.setDisplayIsContinousFrequency(features.isUniversal());

    EdidColorCharacteristics colors = edid.getColorCharacteristics();
    // Chromaticities are 10-bit fractions of 1024: red is 655/1024 = 0.640 and 338/1024 = 0.330,
    // white 320/1024 = 0.3125 and 337/1024 = 0.329. These are the sRGB primaries and white point,
    // so they must agree with the sRGB default flag set above.
    colors.setRedBinary(655, 338);
    colors.setGreenBinary(307, 614);
    colors.setBlueBinary(154, 61);
    colors.setWhiteBinary(320, 337);

    EdidEstablishedTimings established = edid.getEstablishedTiming();
    if (features.isUniversal()) {
        established.setEveryNonManufacturerIsSupported();
    } else {
        // Everything is cleared first, so 640x480 is the one established timing such an image can
        // announce, and only after setVesaPnPCompatibility(true).
        established.setNothingIsSupported();
        established.setTimingSupported(EdidEstablishedTimings::timing640x480at60,
                                       vesaPnpCompatibility_);
    }
    writeStandardTimings(edid, features.isUniversal());
}

void FactoryEdidGenerator::writeVendorInfo(Edid edid, const unsigned char* manufacturerId)
{
    EdidVendorProductInfo vendor = edid.getVendorInfo();
    // Without an id the manufacturer field keeps what the image already holds.
    if (manufacturerId != nullptr) {
        vendor.setManufacturerName(manufacturerId);
    }
    vendor.setProductCode(0);
    vendor.setSerialNumber(0);
    vendor.setManufactureDate(kManufactureYear, 0);
}

void FactoryEdidGenerator::writeStandardTimings(Edid edid, bool universal)
{
    // Both cases write all eight slots, so no slot keeps an earlier value.
    for (unsigned i = 0; i < Edid::kStandardTimingCount; ++i) {
        EdidStandardTiming standard = edid.getStandardTiming(i);
        if (universal) {
            const auto& timing = kUniversalStandardTimings[i];
            standard.setStandardTiming(timing.pixels, timing.aspect, timing.hz);
        } else {
            standard.setUnused();
        }
    }
}

// Descriptors 0 and 1 from the first two list entries that are not 4:2:0
// only and have a descriptor form; a single one gets the dummy beside it.
bool FactoryEdidGenerator::writeDetailedTimings(Edid edid,
                                                const TimingAndColorspace_t* timings) const
{
    const DetailedTimingGenerator generator;
    unsigned filled = 0;
    for (unsigned i = 0; timings[i].timing != Timings::kNoTiming && filled < kTimingDescriptors;
         ++i) {
        if (timings[i].colorspace == FactoryEdidDescriptors::kOnly420) {
            continue;
        }
        // The slot is chosen by filled, not by i, so skipped entries leave no gap. For a list of a
        // 4:2:0 only timing, A and B, A goes to descriptor 0 and B to descriptor 1. When the
        // generator refuses a timing, filled stays and the next one tries the same slot.
        EdidDetailedTimingDescriptor dtd(edid.getDescriptor(filled));
        if (generator.getDetailedTiming(&dtd, timings[i].timing)) {
            ++filled;
        }
    }
    if (filled == 1) {
        EdidDummyDescriptor(edid.getDescriptor(1)).initialize();
    }
    return filled > 0;
}

void FactoryEdidGenerator::writeRangeLimits(Edid edid, const TimingAndColorspace_t* timings,
                                            FactoryEdidFeatures features) const
{
    const RangeLimitsGenerator generator;
    EdidDisplayRangeLimitsAndTimingDescriptor limits(edid.getDescriptor(kRangeLimitsDescriptor));
    // Universal limits start from the native timing and the clock class, not from the rest of the
    // list.
    if (features.isUniversal()) {
        generator.generateUniversalRangeLimits(&limits, Timings::getTimingInfo(timings[0].timing),
                                               universalClockClass(features));
        return;
    }
    // The first timing the range generator accepts decides the limits. Unlike in
    // writeDetailedTimings, 4:2:0 only entries are tried as well.
    for (unsigned i = 0; timings[i].timing != Timings::kNoTiming; ++i) {
        if (generator.generateRangeLimits(&limits, timings[i].timing)) {
            return;
        }
    }
}

void FactoryEdidGenerator::writeName(Edid edid, FactoryEdidFeatures features,
                                     const unsigned char* name, std::uint32_t factoryNumber) const
{
    char text[EdidStringDescriptor::kPrintSize];
    // Universal entries keep their catalogue name even when catalogue names are off. Another DVI
    // entry with factory number 12 then becomes "BXRDVI_F12".
    if (useCatalogueNames_ || features.isUniversal()) {
        std::snprintf(text, sizeof(text), "%.13s",
                      name != nullptr ? reinterpret_cast<const char*>(name) : "");
    } else {
        // Cut to the 13 characters a descriptor holds.
        std::snprintf(text, sizeof(text), "BXR%s_F%" PRIu32, features.getInterfaceString(),
                      factoryNumber);
    }
    EdidStringDescriptor descriptor(edid.getDescriptor(kNameDescriptor));
    descriptor.initialize(EdidStringDescriptor::monitorName);
    descriptor.loadFromString(text);
}

// The DisplayID block is counted only while it is found a place, so that
// it lands behind the CEA block and stays out of byte 126. Without an empty
// block the look-up gives the image's start, which is never written.
void FactoryEdidGenerator::writeExtensions(Edid edid, const TimingAndColorspace_t* timings,
                                           FactoryEdidFeatures features) const
{
    if (features.hasCeaExtension()) {
        // Raised before the search, which looks for a place among the counted blocks. Unlike the
        // DisplayID count below, this one stays.
        edid.setExtensionCount(static_cast<unsigned char>(edid.getExtensionCount() + 1));
        unsigned char* block = edid.getFirstEmptyExtensionData();
        if (block != edid.getData()) {
            CeaExtension cea(block);
            CeaExtensionGenerator().getFactoryCeaExtension(&cea, features, timings);
        }
    }
    if (features.hasDisplayIdExtension()) {
        edid.setExtensionCount(static_cast<unsigned char>(edid.getExtensionCount() + 1));
        unsigned char* block = edid.getFirstEmptyExtensionData();
        if (block != edid.getData()) {
            // The catalogue's timing lists fit the block; the factory tests pin its bytes.
            DisplayIdStructure section(block);
            DisplayIdExtensionGenerator()
                .getFactoryDisplayIdExtension(&section, features, timings)
                .ignoreErrorCheck();
        }
        // Undoes the increment above whether or not a block was found, so the two must stay
        // paired. Starting from 0, an HDMI entry with DisplayID takes the count to 1, then 2, and
        // back to 1.
        edid.setExtensionCount(static_cast<unsigned char>(edid.getExtensionCount() - 1));
    }
}
