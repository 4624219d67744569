/*
 * Packs and unpacks the line count, aspect ratio and refresh rates of a three-byte CVT code.
 * Fields share bytes, so setters replace only their own bits and can be called in any order after
 * initialize().
 */
#include "edid/EdidCvt3ByteCode.h"

#include "edid/EdidBits.h"

#include <cstring>

void EdidCvt3ByteCode::initialize()
{
    std::memset(data_, 0, kSize);
}

std::uint16_t EdidCvt3ByteCode::getActiveLineCount() const
{
    // Byte 0 holds the low eight bits and the top half of byte 1 the high four: 1080 (0x438) is
    // stored as 0x38 and 4.
    return static_cast<std::uint16_t>(data_[0] | ((data_[1] >> 4) << 8));
}

bool EdidCvt3ByteCode::setActiveLineCount(std::uint16_t lines)
{
    if (lines > kMostLines) {
        return false;
    }
    data_[0] = static_cast<unsigned char>(lines & 0xFFu);
    EdidBits::replace(&data_[1], 0xF0, static_cast<unsigned>(lines >> 8) << 4);
    return true;
}

EdidCvt3ByteCode::AspectRatio_t EdidCvt3ByteCode::getAspectRatio() const
{
    return static_cast<AspectRatio_t>((data_[1] >> 2) & 0x03u);
}

void EdidCvt3ByteCode::setAspectRatio(AspectRatio_t ratio)
{
    EdidBits::replace(&data_[1], 0x0C, static_cast<unsigned>(ratio) << 2);
}

EdidCvt3ByteCode::VerticalRate_t EdidCvt3ByteCode::getPreferredVerticalRate() const
{
    return static_cast<VerticalRate_t>((data_[2] >> 5) & 0x03u);
}

void EdidCvt3ByteCode::setPreferredVerticalRate(VerticalRate_t rate)
{
    EdidBits::replace(&data_[2], 0x60, static_cast<unsigned>(rate) << 5);
}

bool EdidCvt3ByteCode::isVerticalRateSupported(VerticalRate_t rate) const
{
    // Support bits run downwards from 0x10 for rate50 to 0x02 for rate85. The range test matters
    // because a value of 4 would reach 0x01, the reduced blanking flag.
    return rate <= rate85 && (data_[2] & (0x10u >> rate)) != 0;
}

void EdidCvt3ByteCode::setVerticalRateSupport(VerticalRate_t rate, bool on)
{
    if (rate <= rate85) {
        EdidBits::set(&data_[2], 0x10u >> rate, on);
    }
}

void EdidCvt3ByteCode::set60HzWithReducedBlankingSupport(bool on)
{
    EdidBits::set(&data_[2], 0x01, on);
}
