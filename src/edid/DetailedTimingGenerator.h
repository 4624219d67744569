#pragma once

#include "edid/EdidDetailedTimingDescriptor.h"
#include "edid/FactoryDetailedTimings.h"

// Writes one factory timing into an 18-byte detailed timing descriptor.
class DetailedTimingGenerator
{
public:
    // False, writing nothing, for a timing that is unknown or has no
    // descriptor form. The image size is the pixel count read as millimetres.
    bool getDetailedTiming(EdidDetailedTimingDescriptor* dtd,
                           FactoryDetailedTimings::Timing_t timing) const;
    // The same from a record of any timing table; false, writing nothing,
    // for the empty record and one too large for a descriptor.
    bool getDetailedTiming(EdidDetailedTimingDescriptor* dtd,
                           const FactoryDetailedTimings::DetailedTiming_t& record) const;
};
