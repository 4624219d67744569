#pragma once

#include "edid/EdidDetailedTimingDescriptor.h"
#include "edid/LegacyFactoryEdidTables.h"

// Writes one timing of a legacy timing table into an 18-byte detailed
// timing descriptor, as the current generator writes a catalogue timing.
class LegacyDetailedTimingGenerator
{
public:
    // Over the built-in tables.
    LegacyDetailedTimingGenerator();
    explicit LegacyDetailedTimingGenerator(LegacyFactoryEdidTables::Table table);

    // False, writing nothing, for an index beyond the timing table (above
    // 70 in the built-in one) and for an empty record or one too large
    // for a descriptor.
    bool getDetailedTiming(EdidDetailedTimingDescriptor* dtd, unsigned index) const;

private:
    LegacyFactoryEdidTables::Table table_;
};
