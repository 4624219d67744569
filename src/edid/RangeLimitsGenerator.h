#pragma once

#include "edid/EdidDisplayRangeLimitsAndTimingDescriptor.h"
#include "edid/FactoryDetailedTimings.h"

// Writes the display range limits descriptor of a factory image.
class RangeLimitsGenerator
{
public:
    // Rates one step around those of the timing (for an interlaced record
    // the vertical rate is the field rate), its pixel clock, and "range
    // limits only". False for an unknown timing or one without clock.
    bool generateRangeLimits(EdidDisplayRangeLimitsAndTimingDescriptor* limits,
                             FactoryDetailedTimings::Timing_t timing) const;
    // The same from a record of any timing table; false for one without
    // clock or without lines.
    bool generateRangeLimits(EdidDisplayRangeLimitsAndTimingDescriptor* limits,
                             const FactoryDetailedTimings::DetailedTiming_t& record) const;
    // Wide rates with CVT support; the clock class (165, 297 or 594 MHz)
    // picks the pixel clock limit, the first timing the preferred aspect
    // ratio and refresh rate.
    bool generateUniversalRangeLimits(EdidDisplayRangeLimitsAndTimingDescriptor* limits,
                                      const FactoryDetailedTimings::DetailedTiming_t* first,
                                      unsigned short maxClockMhz) const;
};
