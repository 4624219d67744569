#pragma once

#include "edid/CeaShortVideoDescriptor.h"

#include <cstdint>

// The factory catalogue's 188 video timings, from which the factory images
// take their detailed timings, short video descriptors, range limits and
// DisplayID timings. Constant data behind stateless look-ups: no state, no
// lock, no allocation; every look-up answers the empty record, 0 or 255 for
// a number it does not know.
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
        // Lines of one field for interlaced timings, except timings 168 and
        // 169, which hold the lines of the frame.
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

    static constexpr unsigned kTimingCount = 188;
    static constexpr Timing_t kNoTiming = 255;
    // Timings 0-118 are the CEA-861 formats of VIC 1-107.
    static constexpr Timing_t kLastCeaTiming = 118;

    // The all-zero record (pixel clock 0).
    static const DetailedTiming_t invalid;

    // The record when it fits an 18-byte detailed timing descriptor, else
    // the empty record.
    static const DetailedTiming_t* getDetailedTiming(Timing_t timing);
    // Any known record, also of the timings too large for a descriptor.
    static const DetailedTiming_t* getTimingInfo(Timing_t timing);
    static CeaVic_t getVic(Timing_t timing);
    static unsigned char getHdmiVic(Timing_t timing);
    // 255 for VIC 0 and VICs without a timing.
    static Timing_t ceaVicToTiming(CeaVic_t vic);
    static bool fitsDetailedTimingDescriptor(const DetailedTiming_t& timing);
};
