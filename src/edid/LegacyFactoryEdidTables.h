#pragma once

#include "edid/LegacyEdidEntry.h"
#include "edid/LegacyEdidTable.h"

#include <array>
#include <cstdint>

// The built-in tables of the legacy factory EDID generator: 117 entries
// indexed by factory number minus 1 and the 71 timings they index. Their
// rows are empty (no name, no first timing, empty records): no entry gives
// an image. The generators also take rows of the same layout from a caller.
class LegacyFactoryEdidTables
{
public:
    // 22 bytes: name (zero-padded), three timing indices (255 none), flags,
    // short video descriptor, HDMI VIC, audio, CEA features; the values as
    // in LegacyEdidEntry.
    struct FactoryEdid_t
    {
        unsigned char name[LegacyEdidEntry::kNameSize];
        unsigned char timings[LegacyEdidEntry::kTimingCount];
        unsigned char flags;
        unsigned char svd;
        unsigned char hdmiVic;
        unsigned char audio;
        unsigned char ceaFeatures;
    };
    static_assert(sizeof(FactoryEdid_t) == 22, "the legacy entry layout");

    // 19 packed bytes; flags with the bits of FactoryDetailedTimings.
    struct __attribute__((packed)) DetailedTiming_t
    {
        std::uint16_t pixelClock;  // 10 kHz units; 0 marks the empty record
        std::uint16_t hActive;
        std::uint16_t hBlank;
        std::uint16_t hFrontPorch;
        std::uint16_t hSyncWidth;
        std::uint16_t vActive;
        std::uint16_t vBlank;
        std::uint16_t vFrontPorch;
        std::uint16_t vSyncWidth;
        std::uint8_t flags;
    };
    static_assert(sizeof(DetailedTiming_t) == 19, "the legacy timing layout");

    using Table = LegacyEdidTable<FactoryEdid_t, DetailedTiming_t>;

    static constexpr unsigned LegacyFactoryEdidCount = 117;
    static constexpr unsigned DetailedTimingCount = 71;

    static const std::array<FactoryEdid_t, LegacyFactoryEdidCount> LegacyFactoryEdids;
    static const std::array<DetailedTiming_t, DetailedTimingCount> DetailedTimings;

    static Table builtIn()
    {
        return Table(LegacyFactoryEdids.data(), LegacyFactoryEdidCount, DetailedTimings.data(),
                     DetailedTimingCount);
    }
};
