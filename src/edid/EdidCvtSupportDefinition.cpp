/*
 * Encodes a display's CVT limits and capabilities into seven packed bytes. Numeric setters check
 * their range first and return false without writing, whereas the aspect ratio setters silently
 * ignore an invalid ratio. After initialize() the block is not yet valid: a non-zero preferred
 * refresh rate must be set first.
 */
#include "edid/EdidCvtSupportDefinition.h"

#include "edid/EdidBits.h"

#include <cstring>

void EdidCvtSupportDefinition::initialize()
{
    std::memset(data_, 0, kSize);
    data_[0] = kVersion11;
}

bool EdidCvtSupportDefinition::isValid() const
{
    // The masks cover the unused low bits of bytes 3 to 5, which must be zero. Byte 6 must hold a
    // refresh rate.
    return getPreferredAspectRatio() != ratioInvalid && data_[6] != 0 &&
           data_[0] >= kLowestVersion && (data_[3] & 0x07u) == 0 && (data_[4] & 0x07u) == 0 &&
           (data_[5] & 0x0Fu) == 0;
}

bool EdidCvtSupportDefinition::setMaxPixelClockCorrection(unsigned char quarterMhz)
{
    if (quarterMhz >= kCorrectionLimit) {
        return false;
    }
    // The value takes the upper six bits; the lower two belong to the active pixel count and are
    // kept.
    EdidBits::replace(&data_[1], 0xFC, static_cast<unsigned>(quarterMhz) << 2);
    return true;
}

std::uint16_t EdidCvtSupportDefinition::getMaxActivePixelsPerLine() const
{
    // The width is stored in units of 8 pixels over 10 bits: 2560 is 320 (0x140), so byte 1 holds
    // 1 in its low bits and byte 2 holds 0x40.
    return static_cast<std::uint16_t>((((data_[1] & 0x03u) << 8) | data_[2]) * 8u);
}

bool EdidCvtSupportDefinition::setMaxActivePixelsPerLine(std::uint16_t pixels)
{
    // With the multiple-of-8 rule, the largest accepted width is 8184, or 1023 units, which just
    // fills the 10 bits.
    if (pixels % 8 != 0 || pixels > kMostActivePixels) {
        return false;
    }
    const unsigned eighths = pixels / 8u;
    EdidBits::replace(&data_[1], 0x03, eighths >> 8);
    data_[2] = static_cast<unsigned char>(eighths & 0xFFu);
    return true;
}

bool EdidCvtSupportDefinition::isAspectRatioSupported(AspectRatio_t ratio) const
{
    // ratio4to3 maps to 0x80 and ratio15to9 to 0x08, so valid ratios never touch the reserved low
    // three bits.
    return ratio < ratioInvalid && (data_[3] & (0x80u >> ratio)) != 0;
}

void EdidCvtSupportDefinition::setAspectRatioSupport(AspectRatio_t ratio, bool on)
{
    if (ratio < ratioInvalid) {
        EdidBits::set(&data_[3], 0x80u >> ratio, on);
    }
}

EdidCvtSupportDefinition::AspectRatio_t EdidCvtSupportDefinition::getPreferredAspectRatio() const
{
    const unsigned code = data_[4] >> 5;
    // The three-bit field can hold 5 to 7, which have no ratio; all three are reported as
    // ratioInvalid, and isValid() then fails.
    return code >= ratioInvalid ? ratioInvalid : static_cast<AspectRatio_t>(code);
}

void EdidCvtSupportDefinition::setPreferredAspectRatio(AspectRatio_t ratio)
{
    if (ratio < ratioInvalid) {
        EdidBits::replace(&data_[4], 0xE0, static_cast<unsigned>(ratio) << 5);
    }
}

void EdidCvtSupportDefinition::setReducedBlankingSupport(bool on)
{
    EdidBits::set(&data_[4], 0x10, on);
}

void EdidCvtSupportDefinition::setStandardBlankingSupport(bool on)
{
    EdidBits::set(&data_[4], 0x08, on);
}

void EdidCvtSupportDefinition::setHorizontalShrinkSupport(bool on)
{
    EdidBits::set(&data_[5], 0x80, on);
}

void EdidCvtSupportDefinition::setHorizontalStrechSupport(bool on)
{
    EdidBits::set(&data_[5], 0x40, on);
}

void EdidCvtSupportDefinition::setVerticalShrinkSupport(bool on)
{
    EdidBits::set(&data_[5], 0x20, on);
}

void EdidCvtSupportDefinition::setVerticalStrechSupport(bool on)
{
    EdidBits::set(&data_[5], 0x10, on);
}

bool EdidCvtSupportDefinition::setPreferredRefreshRate(unsigned char hz)
{
    // Zero is refused because isValid() treats it as a missing rate.
    if (hz == 0) {
        return false;
    }
    data_[6] = hz;
    return true;
}
