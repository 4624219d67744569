#pragma once

#include "edid/DisplayIdStructure.h"
#include "edid/FactoryEdidDescriptors.h"
#include "runtime/ErrorCode.h"

// Builds the DisplayID section of a factory image: the product
// identification and one Type I timing for every entry of the list, the
// first marked preferred, so that timings too large for an EDID detailed
// timing are still described.
class DisplayIdExtensionGenerator
{
public:
    static const unsigned char vendorId[3];

    // Code 1 when the list is null or a block is refused.
    [[nodiscard]] ErrorCode getFactoryDisplayIdExtension(
        DisplayIdStructure* section, FactoryEdidFeatures features,
        const FactoryEdidDescriptors::TimingAndColorspace_t* timings) const;
};
