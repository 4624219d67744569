#pragma once

#include <cstdint>

// The factory catalogue's video timings. Only the record type lives here so
// far; the DisplayID timing descriptor is filled from it.
class FactoryDetailedTimings
{
public:
    // Timing number 0-187; 255 means none and ends a list.
    using Timing_t = unsigned char;

    struct DetailedTiming_t
    {
        std::uint16_t hActive;
        std::uint16_t hBlank;
        std::uint16_t hFrontPorch;
        std::uint16_t hSyncWidth;
        std::uint16_t vActive;
        std::uint16_t vBlank;
        std::uint16_t vFrontPorch;
        std::uint16_t vSyncWidth;
        std::uint16_t pixelClock;  // 10 kHz units; 0 marks the empty record
        std::uint8_t flags;
    };

    // Bits of DetailedTiming_t::flags.
    static constexpr std::uint8_t kInterlaced = 0x01;
    static constexpr std::uint8_t kDigitalSeparateSync = 0x02;
    static constexpr std::uint8_t kSerration = 0x04;
    static constexpr std::uint8_t kVerticalSyncPositive = 0x08;
    static constexpr std::uint8_t kHorizontalSyncPositive = 0x10;
};
