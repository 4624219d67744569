/*
 * Chooses one timing from an image and converts it to a Resolution_t. getPreferredResolution tries
 * its sources in a fixed order and hands the first match to the converter for that kind of source:
 * detailed timing, VIC table entry or DisplayID descriptor. The converters start from a zero
 * result, so a source that turns out invalid or unknown yields zeros rather than an error. They
 * share backPorch, and the VIC and DisplayID paths also share refreshOf and frameLines.
 */
#include "edid/EdidPreferredResolutionFinder.h"

#include "edid/CeaExtension.h"
#include "edid/CeaVideoFormatPreferenceDataBlock.h"
#include "edid/DisplayIdStructure.h"

namespace {

using Resolution = EdidPreferredResolutionFinder::Resolution_t;

constexpr double kHzPerClockUnit = 10000.0;

// Blanking minus sync and front porch; a sink's inconsistent timing gives
// 0, not a wrapped count.
std::uint16_t backPorch(unsigned blank, unsigned sync, unsigned front)
{
    // A blanking of 280 with sync 44 and front porch 88 leaves 148. The comparison is made before
    // subtracting because the operands are unsigned.
    return blank > sync + front ? static_cast<std::uint16_t>(blank - sync - front) : 0;
}

float refreshOf(double clockTenKhz, unsigned hTotal, unsigned vTotal)
{
    // A timing without pixels or lines reports a rate of 0 instead of dividing by zero. Otherwise
    // a clock of 14850 over 2200 x 1125 gives 60 Hz.
    if (hTotal == 0 || vTotal == 0) {
        return 0.0f;
    }
    return static_cast<float>(clockTenKhz * kHzPerClockUnit /
                              (static_cast<double>(hTotal) * vTotal));
}

std::uint16_t frameLines(std::uint16_t fieldLines)
{
    // 540 field lines become 1080. Above 32767 the doubled value no longer fits 16 bits, so it is
    // held at 65535.
    return fieldLines > 0x7FFF ? 0xFFFF : static_cast<std::uint16_t>(fieldLines * 2);
}

// A preferred Type I timing of the DisplayID section, wherever it sits.
bool findDisplayIdPreferred(Edid edid, DisplayIdTypeIDetailedTimingDescriptor* found)
{
    if (!edid.hasDisplayIdIgnoreExtensionCount()) {
        return false;
    }
    const DisplayIdStructure section(edid.getDisplayIdDataIgnoreExtensionCount());
    if (!section.hasDataBlock(DisplayIdDataBlockBase::typeIDetailedTiming)) {
        return false;
    }
    *found = section.getDetailedTimingDataBlock().getPreferredDetailedTimingDescriptor();
    // The descriptor's own flag has the last word. found has been written by now even if the
    // answer is false, so callers use it after true alone.
    return found->isPreferredDetailedTiming();
}

}  // namespace

Resolution EdidPreferredResolutionFinder::getPreferredResolution(Edid edid)
{
    DisplayIdTypeIDetailedTimingDescriptor preferred;
    if (findDisplayIdPreferred(edid, &preferred)) {
        return getResolutionFromDisplayIdDetailedTiming(preferred);
    }
    if (edid.hasCeaExtension()) {
        const CeaExtension cea(edid.getExtensionData());
        unsigned char* block = cea.getExtendedDataBlock(CeaDataBlockBase::videoFormatPreference, 0);
        if (block != nullptr) {
            const CeaVideoFormatPreferenceDataBlock preference(cea.getDataBlockView(block));
            // Entry 0 of the preference block is the one consulted. If it names neither a detailed
            // timing nor a VIC, control falls through to the video data block and then to the
            // first detailed timing.
            if (preference.isDtd(0)) {
                const unsigned char k = preference.getPreferredDtdNum(0);
                // The block numbers detailed timings from 1 and findNthDtd counts from 0, so
                // number 1 becomes index 0.
                return getResolutionFromDtd(findNthDtd(edid, static_cast<unsigned char>(k - 1)));
            }
            if (preference.isVic(0)) {
                return getResolutionFromVic(preference.getPreferredVic(0));
            }
        }
        const CeaVideoDataBlock video = cea.getVideoDataBlock(0);
        // A declared native format makes the detailed timings win, so the first short video
        // descriptor is used just when that count is zero. VIC 0 names no format and is passed
        // over as well.
        if (cea.getNativeFormatCount() == 0 && video.getVideoDescriptorCount() > 0 &&
            video.getVideoDescriptor(0).getCeaVic() != 0) {
            return getResolutionFromVic(video.getVideoDescriptor(0).getCeaVic());
        }
    }
    return getResolutionFromDtd(findNthDtd(edid, 0));
}

EdidDetailedTimingDescriptor EdidPreferredResolutionFinder::findNthDtd(Edid edid, unsigned char n)
{
    unsigned index = 0;
    for (unsigned i = 0; i < Edid::kDescriptorCount; ++i) {
        const EdidDetailedTimingDescriptor dtd(edid.getDescriptor(i));
        // index advances for valid timings alone, since && skips the increment otherwise. If base
        // descriptor 0 is valid, the other three hold something else and the first CEA slot is
        // valid, that slot is n = 1.
        if (dtd.isValid() && index++ == n) {
            return dtd;
        }
    }
    if (edid.hasCeaExtension()) {
        const CeaExtension cea(edid.getExtensionData());
        // index carries on from the base block, which makes the numbering continuous across both
        // blocks.
        for (unsigned s = 0; s < cea.getDetailedTimingSlotCount(); ++s) {
            const EdidDetailedTimingDescriptor dtd(cea.getDetailedTimingSlot(s));
            if (dtd.isValid() && index++ == n) {
                return dtd;
            }
        }
    }
    for (unsigned i = 0; i < Edid::kDescriptorCount; ++i) {
        const EdidDetailedTimingDescriptor dtd(edid.getDescriptor(i));
        if (dtd.isValid()) {
            return dtd;
        }
    }
    // This descriptor is known to be invalid here; getResolutionFromDtd turns it into the zero
    // result.
    return EdidDetailedTimingDescriptor(edid.getDescriptor(0));
}

Resolution EdidPreferredResolutionFinder::getResolutionFromDtd(EdidDetailedTimingDescriptor dtd)
{
    Resolution r{};
    if (!dtd.isValid()) {
        return r;
    }
    r.hActive = dtd.getHorizontalAddressablePixelCnt();
    r.vActive = dtd.getVerticalAddressableLineCnt();
    r.interlaced = dtd.isInterlaced();
    r.hFrontPorch = dtd.getHorizontalFrontPorchPixelCnt();
    r.hSyncWidth = dtd.getHorizontalSyncPulseWidth();
    // Reads the sync width and front porch back from r, so those two must be filled in first. The
    // same holds for the vertical values and in the converters below.
    r.hBackPorch = backPorch(dtd.getHorizontalBlankingPixelCnt(), r.hSyncWidth, r.hFrontPorch);
    r.vFrontPorch = dtd.getVerticalFrontPorchLineCnt();
    r.vSyncWidth = dtd.getVerticalSyncPulseWidth();
    r.vBackPorch = backPorch(dtd.getVerticalBlankingLineCnt(), r.vSyncWidth, r.vFrontPorch);
    r.refreshRate = dtd.getRefreshRate();
    return r;
}

Resolution EdidPreferredResolutionFinder::getResolutionFromVic(CeaVic_t vic)
{
    using Timings = FactoryDetailedTimings;
    Resolution r =
        getResolutionFromDeatiledTiming(Timings::getTimingInfo(Timings::ceaVicToTiming(vic)));
    // Set after the conversion, which returns a fresh result with vic 0.
    r.vic = vic;
    return r;
}

Resolution EdidPreferredResolutionFinder::getResolutionFromDeatiledTiming(
    const FactoryDetailedTimings::DetailedTiming_t* timing)
{
    Resolution r{};
    if (timing == nullptr) {
        return r;
    }
    const FactoryDetailedTimings::DetailedTiming_t& t = *timing;
    r.interlaced = (t.flags & FactoryDetailedTimings::kInterlaced) != 0;
    r.hActive = t.hActive;
    r.vActive = r.interlaced ? frameLines(t.vActive) : t.vActive;
    r.hFrontPorch = t.hFrontPorch;
    r.hSyncWidth = t.hSyncWidth;
    r.hBackPorch = backPorch(t.hBlank, t.hSyncWidth, t.hFrontPorch);
    r.vFrontPorch = t.vFrontPorch;
    r.vSyncWidth = t.vSyncWidth;
    r.vBackPorch = backPorch(t.vBlank, t.vSyncWidth, t.vFrontPorch);
    // Uses the table's own line count, not the doubled r.vActive, so an interlaced timing reports
    // its field rate. With a clock of 7425, 2200 pixels and 540 + 22 lines this is about 60 Hz;
    // frame lines would give roughly half.
    r.refreshRate = refreshOf(t.pixelClock, static_cast<unsigned>(t.hActive) + t.hBlank,
                              static_cast<unsigned>(t.vActive) + t.vBlank);
    return r;
}

Resolution EdidPreferredResolutionFinder::getResolutionFromDisplayIdDetailedTiming(
    DisplayIdTypeIDetailedTimingDescriptor d)
{
    Resolution r{};
    const unsigned hActive = d.getHorizontalActivePixels();
    const unsigned hBlank = d.getHorizontalBlankPixels();
    const unsigned vActive = d.getVerticalActiveLines();
    const unsigned vBlank = d.getVerticalBlankLines();
    r.interlaced = d.getScanningType() == DisplayIdTypeIDetailedTimingDescriptor::interlaced;
    r.hActive = d.getHorizontalActivePixels();
    r.vActive = r.interlaced ? frameLines(d.getVerticalActiveLines()) : d.getVerticalActiveLines();
    r.hFrontPorch = d.getHorizontalOffset();
    r.hSyncWidth = d.getHorizontalSyncWidth();
    r.hBackPorch = backPorch(hBlank, r.hSyncWidth, r.hFrontPorch);
    r.vFrontPorch = d.getVerticalOffset();
    r.vSyncWidth = d.getVerticalSyncWidth();
    r.vBackPorch = backPorch(vBlank, r.vSyncWidth, r.vFrontPorch);
    // vActive is still the descriptor's undoubled count, which keeps the rate in step with the VIC
    // path.
    r.refreshRate = refreshOf(d.getPixelClock(), hActive + hBlank, vActive + vBlank);
    return r;
}
