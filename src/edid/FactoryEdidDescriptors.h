#pragma once

#include "edid/FactoryDetailedTimings.h"
#include "edid/FactoryEdidFeatures.h"

#include <cstdint>

// The built-in catalogue of factory EDIDs: for each of its 138 entries the
// display name, the timing list (the first timing is the native one), the
// feature word and the user-visible factory number (the n of Fn). Constant
// data behind stateless look-ups; 0 and every value above 138 are known to
// no look-up, which answers "", an empty list, 0 or 0xFFFFFFFF.
class FactoryEdidDescriptors
{
public:
    // 1-138; entries 137 and 138 are test entries without a factory number.
    enum FactoryEdid_t : std::uint32_t {
        noFactoryEdid = 0,
        univHdmiAll = 44,  // F48, the default EDID
        test4DtdHdmi = 137,
        test4DtdDvi = 138,
    };
    static constexpr FactoryEdid_t kLastFactoryEdid = test4DtdDvi;

    enum Colorspace_t : std::uint32_t {
        // A detailed timing and a short video descriptor as the features allow.
        kNormal = 0,
        // The same, and marked as also offered in YCbCr 4:2:0.
        kAlso420 = 1,
        // Offered only in YCbCr 4:2:0: no detailed timing, no ordinary short
        // video descriptor.
        kOnly420 = 2,
    };

    struct TimingAndColorspace_t
    {
        FactoryDetailedTimings::Timing_t timing = FactoryDetailedTimings::kNoTiming;
        Colorspace_t colorspace = kNormal;
    };

    static constexpr unsigned kMaxTimingsPerEntry = 4;
    static constexpr std::uint32_t kNoFactoryNumber = 0xFFFFFFFFu;
    // The highest factory number; the factory store holds this many slots.
    static constexpr unsigned maxFactoryEdidIndex = 153;

    static const char* getName(FactoryEdid_t edid);
    // Ends with timing 255; only that for 0 and unknown values.
    static const TimingAndColorspace_t* getTimings(FactoryEdid_t edid);
    static FactoryEdidFeatures getFeatures(FactoryEdid_t edid);
    // 0 for 0; 0xFFFFFFFF for the test entries and unknown values.
    static std::uint32_t getFactoryIndex(FactoryEdid_t edid);
    // Whether the entry belongs to the product's own list.
    static bool isProductEdid(FactoryEdid_t edid);
};

// The product's factory EDIDs in factory-number order (every catalogue
// entry but the analog and dual-link ones, 132 and the test entries).
constexpr unsigned zarnFactoryEdidCount = 95;
extern const FactoryEdidDescriptors::FactoryEdid_t* const zarnFactoryEdidTable;

// Entries 1-131, 137 and 138.
constexpr unsigned FactoryEdidCountAll = 133;
extern const FactoryEdidDescriptors::FactoryEdid_t* const factoryEdidTableAll;
