/*
 * Builds an EDID image from one legacy table entry. The index overload looks the entry up and
 * hands it to the record overload, which has writeBaseBlock fill the first block, adds a CEA block
 * if the entry has a short video descriptor, and computes the checksum last. The helpers take Edid
 * by value, yet their writes reach the caller's image, because an Edid is a view of bytes kept
 * elsewhere.
 */
#include "edid/LegacyFactoryEdidGenerator.h"

#include "edid/CeaExtension.h"
#include "edid/DetailedTimingGenerator.h"
#include "edid/EdidDummyDescriptor.h"
#include "edid/EdidStringDescriptor.h"
#include "edid/FactoryEdidGenerator.h"
#include "edid/LegacyCeaExtensionGenerator.h"
#include "edid/LegacyRangeLimitsGenerator.h"

namespace {

using LegacyBasic = EdidBasicDisplayInfo;

constexpr unsigned char kLegacyRevision = 4;
constexpr float kLegacyGamma = 2.2f;
// The timings take descriptor slots 0 and 1, so these two fill the rest of the four slots a base
// block has.
constexpr unsigned kLegacyRangeLimitsDescriptor = 2;
constexpr unsigned kLegacyNameDescriptor = 3;

void writeLegacyDisplay(Edid edid, const LegacyEdidEntry& entry)
{
    LegacyBasic display = edid.getBasicDisplayInfo();
    if (entry.isDigital()) {
        display.setDigitalColorDepth(LegacyBasic::colorDepthUndefined);
        display.setDigitalInterface(LegacyBasic::interfaceUndefined);
        display.setDigitalColorEncodingSupportedFormats(LegacyBasic::rgb444YCrCb444);
    } else {
        display.setAnalogVideoInputDefinition(LegacyBasic::level0, LegacyBasic::blankLevelIsBlack,
                                              true, false, true, false);
        display.setAnalogColorType(LegacyBasic::rgbColor);
    }
    display.clearScreenSizeAndAspectRatio();
    display.getGamma().set(kLegacyGamma);
    display.setPowerFeatureSupport(false, false, false);
    display.setSrgbColorspaceIsDefault(true);
    display.setPreferredTimingModeIncludesNativePixelFormat(true);
    display.setDisplayIsContinousFrequency(false);

    EdidColorCharacteristics colors = edid.getColorCharacteristics();
    // EDID keeps chromaticity as 10-bit fractions of 1024: white 311, 321 is about x 0.304, y
    // 0.313.
    colors.setRedBinary(582, 337);
    colors.setGreenBinary(307, 614);
    colors.setBlueBinary(143, 92);
    colors.setWhiteBinary(311, 321);
}

void writeLegacyTimings(Edid edid, const LegacyEdidEntry& entry)
{
    const DetailedTimingGenerator generator;
    EdidDetailedTimingDescriptor first(edid.getDescriptor(0));
    // The result can be ignored: writeBaseBlock has already tried this same timing on scratch
    // memory and gives up before this point if it does not fit.
    generator.getDetailedTiming(&first, entry.timings[0]);
    EdidDetailedTimingDescriptor second(edid.getDescriptor(1));
    // The second timing is optional. When it is missing or does not fit, a dummy descriptor fills
    // the slot, so that the slot still holds a valid descriptor.
    if (!generator.getDetailedTiming(&second, entry.timings[1])) {
        EdidDummyDescriptor(edid.getDescriptor(1)).initialize();
    }
    EdidDisplayRangeLimitsAndTimingDescriptor limits(
        edid.getDescriptor(kLegacyRangeLimitsDescriptor));
    if (entry.isUniversal()) {
        LegacyRangeLimitsGenerator::generateUniversalRangeLimits(&limits, entry.timings[0]);
    } else {
        LegacyRangeLimitsGenerator::generateRangeLimits(&limits, entry.timings[0]);
    }
    EdidStringDescriptor name(edid.getDescriptor(kLegacyNameDescriptor));
    name.initialize(EdidStringDescriptor::monitorName);
    name.loadFromString(entry.name);
}

}  // namespace

LegacyFactoryEdidGenerator::LegacyFactoryEdidGenerator(const unsigned char* manufacturerId)
    : manufacturerId_(manufacturerId), table_(LegacyFactoryEdidTables::builtIn())
{}

LegacyFactoryEdidGenerator::LegacyFactoryEdidGenerator(const unsigned char* manufacturerId,
                                                       LegacyFactoryEdidTables::Table table)
    : manufacturerId_(manufacturerId), table_(table)
{}

bool LegacyFactoryEdidGenerator::getFactoryEdid(Edid* edid, unsigned index) const
{
    LegacyEdidEntry entry{};
    // The lookup comes first, so an index beyond the table returns before the image is touched.
    return table_.getEntry(index, &entry) && getFactoryEdid(edid, entry);
}

bool LegacyFactoryEdidGenerator::getFactoryEdid(Edid* edid, const LegacyEdidEntry& entry) const
{
    // The null test must stay in front, since writeBaseBlock is given the dereferenced pointer.
    if (edid == nullptr || !writeBaseBlock(*edid, entry)) {
        return false;
    }
    if (entry.svd != 0) {
        edid->setExtensionCount(1);
        // The CEA block starts right behind the base block, so the caller's buffer needs room for
        // two blocks whenever svd is not 0.
        CeaExtension cea(edid->getData() + Edid::kBlockSize);
        LegacyCeaExtensionGenerator::getFactoryCeaExtension(&cea, entry);
    }
    // Has to stay behind setExtensionCount: the count is a byte of the base block, and changing it
    // later would make the checksum wrong.
    edid->recalculateChecksum();
    return true;
}

bool LegacyFactoryEdidGenerator::writeBaseBlock(Edid edid, const LegacyEdidEntry& entry) const
{
    // A trial run on a local buffer: initialize() below wipes the image, so an unusable first
    // timing has to be found before it.
    unsigned char probe[EdidDetailedTimingDescriptor::kSize] = {};
    EdidDetailedTimingDescriptor first(probe);
    if (!DetailedTimingGenerator().getDetailedTiming(&first, entry.timings[0])) {
        return false;
    }
    edid.initialize();
    FactoryEdidGenerator::writeVendorInfo(edid, manufacturerId_);
    edid.getVersionInfo().setVersionAndRevision(EdidVersion::kVersion, kLegacyRevision);
    writeLegacyDisplay(edid, entry);
    EdidEstablishedTimings established = edid.getEstablishedTiming();
    // The same flag steers the established timings, the standard timings and the range limits, so
    // the three agree on whether the display takes everything.
    if (entry.isUniversal()) {
        established.setEverythingIsSupported();
    } else {
        established.setNothingIsSupported();
    }
    FactoryEdidGenerator::writeStandardTimings(edid, entry.isUniversal());
    writeLegacyTimings(edid, entry);
    return true;
}
