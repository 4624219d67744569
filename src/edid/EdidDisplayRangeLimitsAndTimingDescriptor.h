/*
 * Offers a view that reads and writes rates, pixel clock and extension type directly in a
 * descriptor's 18 bytes. The rate and clock setters return false and write nothing when a value is
 * out of range. isValid judges the whole descriptor and relies on the narrower checks for its
 * parts.
 */
#pragma once

#include "edid/EdidCvtSupportDefinition.h"
#include "edid/EdidGtfSecondaryCurveBlock.h"

#include <cstdint>

using EdidDisplayRangeLimitsAndTimingDescriptorStorage_t = unsigned char;

// The range-limits descriptor (tag 0xFD): vertical and horizontal rates,
// the highest pixel clock and the timing support code with its 7 bytes.
class EdidDisplayRangeLimitsAndTimingDescriptor
{
public:
    static constexpr std::uint16_t kLowestRate = 1;
    // A full byte plus the offset: 255 + 255. The highest clock is likewise 255 steps of 10 MHz.
    static constexpr std::uint16_t kHighestRate = 510;
    static constexpr std::uint16_t kLowestClockMhz = 5;
    static constexpr std::uint16_t kHighestClockMhz = 2550;

    // Table indexes, not the stored codes: cvt is 3 here but 4 in byte 10.
    enum ExtensionType_t : unsigned char {
        defaultGtf = 0,
        rangeLimitsOnly = 1,
        secondaryGtf = 2,
        cvt = 3,
        unknownExtension = 4,
    };

    explicit EdidDisplayRangeLimitsAndTimingDescriptor(
        EdidDisplayRangeLimitsAndTimingDescriptorStorage_t* data)
        : data_(data)
    {}

    void initialize();
    ExtensionType_t getExtensionType() const;
    void setExtensionType(ExtensionType_t type);
    bool setVerticalRates(std::uint16_t minHz, std::uint16_t maxHz);
    bool setHorizontalRates(std::uint16_t minKhz, std::uint16_t maxKhz);
    std::uint16_t getVerticalMinimumRateHz() const { return rate(5, 0x01); }
    std::uint16_t getVerticalMaximumRateHz() const { return rate(6, 0x02); }
    std::uint16_t getHorizontalMinimumRateKhz() const { return rate(7, 0x04); }
    std::uint16_t getHorizontalMaximumRateKhz() const { return rate(8, 0x08); }
    std::uint16_t getMaximumPixelClockMhz() const;
    bool setMaximumPixelClockMhz(std::uint16_t mhz);
    // This view and the CVT one start at the same byte 11; getExtensionType tells which applies,
    // and neither call checks it.
    EdidGtfSecondaryCurveBlock getGtfSecondaryCurveBlock() const
    {
        return EdidGtfSecondaryCurveBlock(data_ + 11);
    }
    EdidCvtSupportDefinition getCvtSupportDefinition() const
    {
        return EdidCvtSupportDefinition(data_ + 11);
    }

    bool isHeaderValid() const;
    bool isRatesValid() const;
    bool isFlagByteValid() const;
    bool isExtensionFieldValidNoExtension() const;
    static bool isRateValuesValid(std::uint16_t min, std::uint16_t max);
    bool isValid() const;

private:
    std::uint16_t rate(unsigned byte, unsigned offsetFlag) const;
    void storeRate(unsigned byte, unsigned offsetFlag, std::uint16_t value);

    // Not owned; all 18 bytes must outlive the view.
    EdidDisplayRangeLimitsAndTimingDescriptorStorage_t* data_;
};
