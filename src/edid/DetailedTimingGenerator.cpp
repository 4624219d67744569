/*
 * Translates a factory timing record into a detailed timing descriptor, field by field. The
 * overload taking a timing number looks up its record and passes it to the other one, which makes
 * its checks before the first write, so a refusal leaves the descriptor untouched.
 */
#include "edid/DetailedTimingGenerator.h"

#include "edid/CeaExtension.h"

bool DetailedTimingGenerator::getDetailedTiming(EdidDetailedTimingDescriptor* dtd,
                                                FactoryDetailedTimings::Timing_t timing) const
{
    return getDetailedTiming(dtd, *FactoryDetailedTimings::getDetailedTiming(timing));
}

bool DetailedTimingGenerator::getDetailedTiming(
    EdidDetailedTimingDescriptor* dtd, const FactoryDetailedTimings::DetailedTiming_t& record) const
{
    using Timings = FactoryDetailedTimings;
    const Timings::DetailedTiming_t* t = &record;
    if (dtd == nullptr || t->pixelClock == 0 || !Timings::fitsDetailedTimingDescriptor(record) ||
        CeaExtension::isDummyDescriptor(dtd->getDataRaw())) {
        return false;
    }
    // Every byte of the descriptor is set below, so no earlier content stays.
    dtd->setPixelClock(t->pixelClock);
    dtd->setHorizontalAddressablePixelCnt(t->hActive);
    dtd->setHorizontalBlankingPixelCnt(t->hBlank);
    dtd->setHorizontalFrontPorchPixelCnt(t->hFrontPorch);
    dtd->setHorizontalSyncPulseWidth(t->hSyncWidth);
    dtd->setVerticalAddressableLineCnt(t->vActive);
    dtd->setVerticalBlankingLineCnt(t->vBlank);
    // These casts keep only the low 8 bits, so a count of 256 would turn into 0; the fit check has
    // to come first.
    dtd->setVerticalFrontPorchLineCnt(static_cast<unsigned char>(t->vFrontPorch));
    dtd->setVerticalSyncPulseWidth(static_cast<unsigned char>(t->vSyncWidth));
    // With pixel counts used as millimetres, 1920 by 1080 states a 16:9 image size.
    dtd->setHorizontalImageSizeMm(t->hActive);
    dtd->setVerticalImageSizeMm(t->vActive);
    dtd->setRightAndLeftBorderPixelCnt(0);
    dtd->setTopAndBottomBorderPixelCnt(0);
    dtd->setInterlaced((t->flags & Timings::kInterlaced) != 0);
    dtd->setStereoSupport(EdidDetailedTimingDescriptor::noStereo);
    if ((t->flags & Timings::kDigitalSeparateSync) != 0) {
        // Vertical polarity is the first argument, horizontal the second. Both flags matter only
        // for separate sync; composite sync looks at serration alone.
        dtd->setDigitalSepareteSync((t->flags & Timings::kVerticalSyncPositive) != 0,
                                    (t->flags & Timings::kHorizontalSyncPositive) != 0);
    } else {
        dtd->setDigitalCompositeSync((t->flags & Timings::kSerration) != 0);
    }
    return true;
}
