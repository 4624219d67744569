/*
 * Adapts the current generator's range limits to legacy images: RangeLimitsGenerator fills the
 * whole descriptor, then the few fields that differ are overwritten. That order matters, because
 * the current generator initialises the descriptor first and would wipe earlier changes. The index
 * overloads check the index and fetch the record for the static ones.
 */
#include "edid/LegacyRangeLimitsGenerator.h"

#include "edid/RangeLimitsGenerator.h"

namespace {

// Above 169.99 MHz (in 10 kHz units) the universal limits allow 300 MHz.
constexpr std::uint16_t kLegacyFastestSlowClock = 16999;
// Clock classes of the current generator's universal limits.
constexpr unsigned short kLegacySlowClass = 165;
constexpr unsigned short kLegacyFastClass = 300;
constexpr unsigned char kLegacyPreferredHz = 60;

}  // namespace

LegacyRangeLimitsGenerator::LegacyRangeLimitsGenerator()
    : table_(LegacyFactoryEdidTables::builtIn())
{}

LegacyRangeLimitsGenerator::LegacyRangeLimitsGenerator(LegacyFactoryEdidTables::Table table)
    : table_(table)
{}

bool LegacyRangeLimitsGenerator::generateRangeLimits(
    EdidDisplayRangeLimitsAndTimingDescriptor* limits, unsigned index) const
{
    return index < table_.getTimingCount() && generateRangeLimits(limits, table_.getTiming(index));
}

bool LegacyRangeLimitsGenerator::generateUniversalRangeLimits(
    EdidDisplayRangeLimitsAndTimingDescriptor* limits, unsigned index) const
{
    // The bound is checked here because the universal limits accept an empty record, so
    // getTiming's answer for a bad index would otherwise count as success.
    return index < table_.getTimingCount() &&
           generateUniversalRangeLimits(limits, table_.getTiming(index));
}

bool LegacyRangeLimitsGenerator::generateRangeLimits(
    EdidDisplayRangeLimitsAndTimingDescriptor* limits,
    const FactoryDetailedTimings::DetailedTiming_t& record)
{
    if (!RangeLimitsGenerator().generateRangeLimits(limits, record)) {
        return false;
    }
    limits->setExtensionType(EdidDisplayRangeLimitsAndTimingDescriptor::defaultGtf);
    // Zero, not the line feed and spaces that follow the code elsewhere.
    limits->getGtfSecondaryCurveBlock().initialize();
    return true;
}

bool LegacyRangeLimitsGenerator::generateUniversalRangeLimits(
    EdidDisplayRangeLimitsAndTimingDescriptor* limits,
    const FactoryDetailedTimings::DetailedTiming_t& record)
{
    // A clock of 16999 gives class 165, which the current generator turns into a 170 MHz limit;
    // 17000 already gives class 300.
    const unsigned short clockClass =
        record.pixelClock > kLegacyFastestSlowClock ? kLegacyFastClass : kLegacySlowClass;
    if (!RangeLimitsGenerator().generateUniversalRangeLimits(limits, &record, clockClass)) {
        return false;
    }
    // Replaces the preferences derived from the record: a 1920x1080 timing would have left 16:9
    // here.
    EdidCvtSupportDefinition cvt = limits->getCvtSupportDefinition();
    cvt.setPreferredAspectRatio(EdidCvtSupportDefinition::ratio4to3);
    cvt.setPreferredRefreshRate(kLegacyPreferredHz);
    return true;
}
