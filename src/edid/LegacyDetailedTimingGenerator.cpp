/*
 * Fetches a timing from the legacy table and leaves the encoding to DetailedTimingGenerator.
 */
#include "edid/LegacyDetailedTimingGenerator.h"

#include "edid/DetailedTimingGenerator.h"

LegacyDetailedTimingGenerator::LegacyDetailedTimingGenerator()
    : table_(LegacyFactoryEdidTables::builtIn())
{}

LegacyDetailedTimingGenerator::LegacyDetailedTimingGenerator(LegacyFactoryEdidTables::Table table)
    : table_(table)
{}

bool LegacyDetailedTimingGenerator::getDetailedTiming(EdidDetailedTimingDescriptor* dtd,
                                                      unsigned index) const
{
    // The index is not checked here: getTiming must answer a bad one with a record the generator
    // refuses.
    return DetailedTimingGenerator().getDetailedTiming(dtd, table_.getTiming(index));
}
