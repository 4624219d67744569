/*
 * Edits and checks a range-limits descriptor in place. A new one starts with initialize and then
 * needs both rate pairs and the pixel clock, because isValid refuses their zero bytes. Rates above
 * 255 are split into a value byte and a flag in byte 4: storeRate splits them and rate joins them
 * again. isValid combines the separate checks and lets the support code choose the one for bytes
 * 11 to 17.
 */
#include "edid/EdidDisplayRangeLimitsAndTimingDescriptor.h"

#include "edid/EdidBits.h"
#include "edid/EdidDescriptorIdentifier.h"

#include <cstring>

namespace {

constexpr unsigned kOffsetFlagsByte = 4;
constexpr unsigned kCodeByte = 10;
constexpr unsigned kExtensionByte = 11;
constexpr unsigned kRateOffset = 255;
// Codes of byte 10 bits 2-0 for the extension types 0 to 3.
constexpr unsigned char kSupportCodes[] = {0, 1, 2, 4};

}  // namespace

void EdidDisplayRangeLimitsAndTimingDescriptor::initialize()
{
    std::memset(data_, 0, EdidDescriptorIdentifier::kDescriptorSize);
    data_[3] = EdidDescriptorIdentifier::kTagRangeLimits;
    // 0x0A and six times 0x20 fill bytes 11 to 17 as isExtensionFieldValidNoExtension expects; the
    // zeroed support code reads as defaultGtf, which is held to that check.
    data_[kExtensionByte] = 0x0A;
    std::memset(data_ + kExtensionByte + 1, 0x20, 6);
}

EdidDisplayRangeLimitsAndTimingDescriptor::ExtensionType_t
EdidDisplayRangeLimitsAndTimingDescriptor::getExtensionType() const
{
    const unsigned code = data_[kCodeByte] & 0x07u;
    // The index is the type: code 4 is found at index 3, cvt. Codes 3, 5, 6 and 7 are not in the
    // table.
    for (unsigned type = 0; type < sizeof(kSupportCodes); ++type) {
        if (kSupportCodes[type] == code) {
            return static_cast<ExtensionType_t>(type);
        }
    }
    return unknownExtension;
}

void EdidDisplayRangeLimitsAndTimingDescriptor::setExtensionType(ExtensionType_t type)
{
    // unknownExtension is 4, past the table, and changes nothing. Bytes 11 to 17 are not adapted
    // to the new type; that is left to the caller.
    if (type < sizeof(kSupportCodes)) {
        EdidBits::replace(&data_[kCodeByte], 0x07, kSupportCodes[type]);
    }
}

bool EdidDisplayRangeLimitsAndTimingDescriptor::isRateValuesValid(std::uint16_t min,
                                                                  std::uint16_t max)
{
    return min >= kLowestRate && min <= kHighestRate && max >= kLowestRate && max <= kHighestRate &&
           max >= min;
}

void EdidDisplayRangeLimitsAndTimingDescriptor::storeRate(unsigned byte, unsigned offsetFlag,
                                                          std::uint16_t value)
{
    // 255 is stored as 255 without the flag, 256 as 1 and 300 as 45 with it. The value must be 1
    // to 510, so the byte is never 0 and never overflows.
    const bool offset = value > kRateOffset;
    data_[byte] = static_cast<unsigned char>(offset ? value - kRateOffset : value);
    EdidBits::set(&data_[kOffsetFlagsByte], offsetFlag, offset);
}

bool EdidDisplayRangeLimitsAndTimingDescriptor::setVerticalRates(std::uint16_t minHz,
                                                                 std::uint16_t maxHz)
{
    // Tested before either rate is stored. Since max is not below min, a min with the offset
    // always comes with a max that has it, as isFlagByteValid demands.
    if (!isRateValuesValid(minHz, maxHz)) {
        return false;
    }
    storeRate(5, 0x01, minHz);
    storeRate(6, 0x02, maxHz);
    return true;
}

bool EdidDisplayRangeLimitsAndTimingDescriptor::setHorizontalRates(std::uint16_t minKhz,
                                                                   std::uint16_t maxKhz)
{
    if (!isRateValuesValid(minKhz, maxKhz)) {
        return false;
    }
    storeRate(7, 0x04, minKhz);
    storeRate(8, 0x08, maxKhz);
    return true;
}

std::uint16_t EdidDisplayRangeLimitsAndTimingDescriptor::rate(unsigned byte,
                                                              unsigned offsetFlag) const
{
    // The whole flags byte is tested, so one bad pair makes all four rates read as 0.
    if (!isFlagByteValid()) {
        return 0;
    }
    const bool offset = (data_[kOffsetFlagsByte] & offsetFlag) != 0;
    return static_cast<std::uint16_t>(data_[byte] + (offset ? kRateOffset : 0u));
}

std::uint16_t EdidDisplayRangeLimitsAndTimingDescriptor::getMaximumPixelClockMhz() const
{
    return static_cast<std::uint16_t>(data_[9] * 10u);
}

// The byte counts 10 MHz: the nearest multiple, halves rounding up.
bool EdidDisplayRangeLimitsAndTimingDescriptor::setMaximumPixelClockMhz(std::uint16_t mhz)
{
    if (mhz < kLowestClockMhz || mhz > kHighestClockMhz) {
        return false;
    }
    // 164 is stored as 16 and 165 as 17, which reads back as 170. The lowest clock, 5, still gives
    // 1, not the 0 that isRatesValid refuses.
    data_[9] = static_cast<unsigned char>((mhz + 5u) / 10u);
    return true;
}

bool EdidDisplayRangeLimitsAndTimingDescriptor::isHeaderValid() const
{
    return data_[0] == 0 && data_[1] == 0 && data_[2] == 0 &&
           data_[3] == EdidDescriptorIdentifier::kTagRangeLimits;
}

bool EdidDisplayRangeLimitsAndTimingDescriptor::isRatesValid() const
{
    // Bytes 5 to 8 are the rates and byte 9 is the pixel clock.
    for (unsigned byte = 5; byte <= 9; ++byte) {
        if (data_[byte] == 0) {
            return false;
        }
    }
    return true;
}

// A minimum may carry the offset only when its maximum does too.
bool EdidDisplayRangeLimitsAndTimingDescriptor::isFlagByteValid() const
{
    const unsigned flags = data_[kOffsetFlagsByte];
    if (flags > 0x0Fu) {
        return false;
    }
    // For the vertical pair 0x02 and 0x03 pass and 0x01 fails; bits 2 and 3 follow the same rule
    // for the horizontal pair.
    if ((flags & 0x01u) != 0 && (flags & 0x02u) == 0) {
        return false;
    }
    return (flags & 0x04u) == 0 || (flags & 0x08u) != 0;
}

bool EdidDisplayRangeLimitsAndTimingDescriptor::isExtensionFieldValidNoExtension() const
{
    if (data_[kExtensionByte] != 0x0A) {
        return false;
    }
    for (unsigned i = kExtensionByte + 1; i < EdidDescriptorIdentifier::kDescriptorSize; ++i) {
        if (data_[i] != 0x20) {
            return false;
        }
    }
    return true;
}

bool EdidDisplayRangeLimitsAndTimingDescriptor::isValid() const
{
    if (!isHeaderValid() || !isRatesValid() || !isFlagByteValid()) {
        return false;
    }
    switch (getExtensionType()) {
        case defaultGtf:
        case rangeLimitsOnly:
            return isExtensionFieldValidNoExtension();
        case secondaryGtf:
            return getGtfSecondaryCurveBlock().isValid();
        case cvt:
            return getCvtSupportDefinition().isValid();
        // An unknown support code passes without a look at bytes 11 to 17.
        default:
            return true;
    }
}
