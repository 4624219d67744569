/*
 * Encodes and decodes the two bytes in place; unused entries read as 0 pixels and 0 Hz.
 */
#include "edid/EdidStandardTiming.h"

void EdidStandardTiming::setUnused()
{
    data_[0] = 0x01;
    data_[1] = 0x01;
}

std::uint16_t EdidStandardTiming::getHorizontalPixelCnt() const
{
    // A stored 209 gives (209 + 31) * 8 = 1920.
    return isUnused() ? 0 : static_cast<std::uint16_t>((data_[0] + 31) * 8);
}

unsigned char EdidStandardTiming::getRefreshRate() const
{
    return isUnused() ? 0 : static_cast<unsigned char>((data_[1] & 0x3Fu) + kLowestRefreshHz);
}

bool EdidStandardTiming::setStandardTiming(std::uint16_t hPixels, AspectRatio_t aspect,
                                           unsigned char refreshHz)
{
    if (hPixels < kFewestPixels || hPixels > kMostPixels || refreshHz < kLowestRefreshHz ||
        refreshHz > kHighestRefreshHz) {
        return false;
    }
    // Widths that are no multiple of 8 round down: 1366 is stored as 139 and reads back as 1360.
    data_[0] = static_cast<unsigned char>(hPixels / 8 - 31);
    data_[1] = static_cast<unsigned char>((refreshHz - kLowestRefreshHz) | ((aspect & 0x03u) << 6));
    return true;
}
