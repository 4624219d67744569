/*
 * Describes which CVT timings a display accepts: widest line, clock correction, aspect ratios,
 * blanking styles, scaling directions and preferred refresh rate. It is a view over caller-owned
 * bytes, so changes land directly in the descriptor. Supported ratios and the preferred ratio are
 * independent, and no setter checks one against the other.
 */
#pragma once

#include <cstdint>

using EdidCvtSupportDefinitionStorage_t = unsigned char;

// Bytes 11-17 of a range-limits descriptor with the CVT support code.
class EdidCvtSupportDefinition
{
public:
    static constexpr unsigned kSize = 7;
    static constexpr unsigned char kVersion11 = 0x11;
    // isValid() accepts this version and higher ones, while initialize() writes kVersion11.
    static constexpr unsigned char kLowestVersion = 0x10;
    // Exclusive limit of a six-bit field: at most 63 quarter steps, or 15.75 MHz.
    static constexpr unsigned char kCorrectionLimit = 64;
    static constexpr std::uint16_t kMostActivePixels = 8191;

    // The values are both the stored preferred-ratio code and the shift to a ratio's support bit.
    // ratioInvalid doubles as the upper bound in range checks, so it must stay directly after the
    // last real ratio.
    enum AspectRatio_t : unsigned char {
        ratio4to3 = 0,
        ratio16to9 = 1,
        ratio16to10 = 2,
        ratio5to4 = 3,
        ratio15to9 = 4,
        ratioInvalid = 5,
    };

    explicit EdidCvtSupportDefinition(EdidCvtSupportDefinitionStorage_t* data) : data_(data) {}

    void initialize();
    bool isValid() const;

    unsigned char getVersion() const { return data_[0]; }
    // Stores any number unchecked; one below kLowestVersion only shows up when isValid() fails.
    void setVersion(unsigned char version) { data_[0] = version; }
    unsigned char getMaxPixelClockCorrection() const { return data_[1] >> 2; }
    bool setMaxPixelClockCorrection(unsigned char quarterMhz);
    std::uint16_t getMaxActivePixelsPerLine() const;
    bool setMaxActivePixelsPerLine(std::uint16_t pixels);
    bool isAspectRatioSupported(AspectRatio_t ratio) const;
    void setAspectRatioSupport(AspectRatio_t ratio, bool on);
    AspectRatio_t getPreferredAspectRatio() const;
    void setPreferredAspectRatio(AspectRatio_t ratio);
    bool isReducedCvtBlankingSupported() const { return (data_[4] & 0x10u) != 0; }
    void setReducedBlankingSupport(bool on);
    bool isStandardCvtBlankingSupported() const { return (data_[4] & 0x08u) != 0; }
    void setStandardBlankingSupport(bool on);
    bool isHorizontalShrinkSupported() const { return (data_[5] & 0x80u) != 0; }
    void setHorizontalShrinkSupport(bool on);
    bool isHorizontalStrechSupported() const { return (data_[5] & 0x40u) != 0; }
    void setHorizontalStrechSupport(bool on);
    bool isVerticalShrinkSupported() const { return (data_[5] & 0x20u) != 0; }
    void setVerticalShrinkSupport(bool on);
    bool isVerticalStrechSupported() const { return (data_[5] & 0x10u) != 0; }
    void setVerticalStrechSupport(bool on);
    unsigned char getPreferredRefreshRate() const { return data_[6]; }
    bool setPreferredRefreshRate(unsigned char hz);

private:
    // Must point at seven writable bytes that outlive the object.
    EdidCvtSupportDefinitionStorage_t* data_;
};
