#pragma once

#include "edid/Edid.h"

#include <cstdint>

// A capability word of an image: 0 unless header and checksum are valid.
class DisplayCapsExtractor
{
public:
    static constexpr std::uint32_t kYCbCr444 = 1u << 0;
    static constexpr std::uint32_t kYCbCr422 = 1u << 1;
    static constexpr std::uint32_t kCeaRevisionAbove2 = 1u << 2;
    static constexpr std::uint32_t kBasicAudio = 1u << 3;
    static constexpr std::uint32_t kDeepColor30 = 1u << 4;
    static constexpr std::uint32_t kDeepColor36 = 1u << 5;
    static constexpr std::uint32_t kDeepColorY444 = 1u << 6;
    static constexpr std::uint32_t kSupportsAi = 1u << 7;
    // Bits 8-14: the sample rates 32 to 192 kHz of any audio descriptor.
    static constexpr unsigned kSampleRateShift = 8;
    static constexpr std::uint32_t kValid = 1u << 16;
    static constexpr std::uint32_t kDeepColor48 = 1u << 17;

    static std::uint32_t extract(Edid edid);
};
