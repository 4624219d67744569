#pragma once

#include "edid/EdidDisplayRangeLimitsAndTimingDescriptor.h"
#include "edid/LegacyFactoryEdidTables.h"

// Writes the display range limits descriptor of a legacy factory image from
// one timing of a legacy timing table.
class LegacyRangeLimitsGenerator
{
public:
    // Over the built-in tables.
    LegacyRangeLimitsGenerator();
    explicit LegacyRangeLimitsGenerator(LegacyFactoryEdidTables::Table table);

    // The current generator's limits around the timing, but with the
    // default GTF code and bytes 11-17 zero. False for an index beyond the
    // timing table (above 70 in the built-in one) or an empty record.
    bool generateRangeLimits(EdidDisplayRangeLimitsAndTimingDescriptor* limits,
                             unsigned index) const;
    // The current generator's universal limits, at 300 MHz when the timing
    // (the entry's first) runs above 169.99 MHz, else 170 MHz, always
    // preferring 4:3 at 60 Hz. False for an index beyond the timing table.
    bool generateUniversalRangeLimits(EdidDisplayRangeLimitsAndTimingDescriptor* limits,
                                      unsigned index) const;

    // The same from a record.
    static bool generateRangeLimits(EdidDisplayRangeLimitsAndTimingDescriptor* limits,
                                    const FactoryDetailedTimings::DetailedTiming_t& record);
    static bool generateUniversalRangeLimits(
        EdidDisplayRangeLimitsAndTimingDescriptor* limits,
        const FactoryDetailedTimings::DetailedTiming_t& record);

private:
    LegacyFactoryEdidTables::Table table_;
};
