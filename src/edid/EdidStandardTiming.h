/*
 * Provides a view that reads and writes a standard timing in the caller's buffer, which it does
 * not own and which must outlive it.
 */
#pragma once

#include <cstdint>

using EdidStandardTimingStorage_t = unsigned char;

// One 2-byte standard timing; the pair 01 01 marks an unused entry.
class EdidStandardTiming
{
public:
    static constexpr unsigned kSize = 2;
    static constexpr std::uint16_t kFewestPixels = 256;
    // The largest byte gives (255 + 31) * 8 = 2288; the lower limit comes from byte 1.
    static constexpr std::uint16_t kMostPixels = 2288;
    static constexpr unsigned char kLowestRefreshHz = 60;
    // Six bits hold the rate above 60, so 60 + 63 is the top.
    static constexpr unsigned char kHighestRefreshHz = 123;

    enum AspectRatio_t : unsigned char {
        ratio16to10 = 0,
        ratio4to3 = 1,
        ratio5to4 = 2,
        ratio16to9 = 3
    };

    explicit EdidStandardTiming(EdidStandardTimingStorage_t* data) : data_(data) {}

    bool isUnused() const { return data_[0] == 0x01 && data_[1] == 0x01; }
    void setUnused();
    std::uint16_t getHorizontalPixelCnt() const;
    AspectRatio_t getAspectRatio() const { return static_cast<AspectRatio_t>(data_[1] >> 6); }
    unsigned char getRefreshRate() const;
    bool setStandardTiming(std::uint16_t hPixels, AspectRatio_t aspect, unsigned char refreshHz);

private:
    EdidStandardTimingStorage_t* data_;
};
