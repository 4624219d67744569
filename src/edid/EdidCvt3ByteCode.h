/*
 * Offers a view of one CVT timing code inside a descriptor. The preferred rate and the supported
 * rates are separate fields, and setting one does not update the other, so a caller keeps them
 * consistent.
 */
#pragma once

#include <cstdint>

// One 3-byte CVT timing code of a CVT 3-byte code descriptor.
class EdidCvt3ByteCode
{
public:
    static constexpr unsigned kSize = 3;
    // Largest number that fits the 12-bit line field.
    static constexpr std::uint16_t kMostLines = 4095;

    enum AspectRatio_t : unsigned char {
        ratio4to3 = 0,
        ratio16to9 = 1,
        ratio16to10 = 2,
        ratio15to9 = 3
    };
    // The values serve both as the stored preferred-rate code and as the shift that finds a rate's
    // support bit, so they must not be renumbered.
    enum VerticalRate_t : unsigned char { rate50 = 0, rate60 = 1, rate75 = 2, rate85 = 3 };

    explicit EdidCvt3ByteCode(unsigned char* data) : data_(data) {}

    void initialize();
    // Only the reserved bits are tested, so a cleared code is valid.
    bool isValid() const { return (data_[1] & 0x03u) == 0 && (data_[2] & 0x80u) == 0; }
    std::uint16_t getActiveLineCount() const;
    bool setActiveLineCount(std::uint16_t lines);
    AspectRatio_t getAspectRatio() const;
    void setAspectRatio(AspectRatio_t ratio);
    VerticalRate_t getPreferredVerticalRate() const;
    void setPreferredVerticalRate(VerticalRate_t rate);
    bool isVerticalRateSupported(VerticalRate_t rate) const;
    void setVerticalRateSupport(VerticalRate_t rate, bool on);
    bool is60HzWithReducedBlankingSupported() const { return (data_[2] & 0x01u) != 0; }
    void set60HzWithReducedBlankingSupport(bool on);

private:
    unsigned char* data_;
};
