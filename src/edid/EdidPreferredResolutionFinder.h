#pragma once

#include "edid/DisplayIdTypeIDetailedTimingDescriptor.h"
#include "edid/Edid.h"
#include "edid/EdidDetailedTimingDescriptor.h"
#include "edid/FactoryDetailedTimings.h"

#include <cstdint>

// Finds the resolution an image prefers: a preferred DisplayID timing,
// else what the CEA block's format preference (or, without a native
// format, its first short video descriptor) names, else the first detailed
// timing. Stateless; reads the image only.
//
// The producers differ on interlaced sizes on purpose: a timing reached
// through a VIC or a DisplayID descriptor reports frame lines, one read
// from a detailed timing descriptor the lines of one field.
class EdidPreferredResolutionFinder
{
public:
    struct Resolution_t
    {
        float refreshRate;
        std::uint16_t hActive;
        std::uint16_t vActive;
        bool interlaced;
        std::uint16_t hFrontPorch;
        std::uint16_t hSyncWidth;
        std::uint16_t hBackPorch;
        std::uint16_t vFrontPorch;
        std::uint16_t vSyncWidth;
        std::uint16_t vBackPorch;
        CeaVic_t vic;  // the VIC the result was taken from, else 0
    };

    static Resolution_t getPreferredResolution(Edid edid);
    static Resolution_t getResolutionFromDtd(EdidDetailedTimingDescriptor dtd);
    // An unknown VIC gives the zero result with vic set.
    static Resolution_t getResolutionFromVic(CeaVic_t vic);
    static Resolution_t getResolutionFromDeatiledTiming(
        const FactoryDetailedTimings::DetailedTiming_t* timing);
    static Resolution_t getResolutionFromDisplayIdDetailedTiming(
        DisplayIdTypeIDetailedTimingDescriptor descriptor);
    // The valid detailed timing number n (0-based), counted over the base
    // block's four descriptors and then the CEA block's; when there is no
    // such timing, the first valid base descriptor, else base descriptor 0.
    static EdidDetailedTimingDescriptor findNthDtd(Edid edid, unsigned char n);
};
