#include "edid/EdidWhitePoint.h"

#include "edid/EdidBits.h"

#include <cstring>

void EdidWhitePoint::initialize()
{
    std::memset(data_, 0, kSize);
    getGamma().clear();
}

std::uint16_t EdidWhitePoint::getXBinary() const
{
    return static_cast<std::uint16_t>(data_[2] * 4u + ((data_[1] >> 2) & 0x03u));
}

std::uint16_t EdidWhitePoint::getYBinary() const
{
    return static_cast<std::uint16_t>(data_[3] * 4u + (data_[1] & 0x03u));
}

bool EdidWhitePoint::setBinary(std::uint16_t x, std::uint16_t y)
{
    if (x >= kCoordinateLimit || y >= kCoordinateLimit) {
        return false;
    }
    data_[2] = static_cast<unsigned char>(x >> 2);
    data_[3] = static_cast<unsigned char>(y >> 2);
    EdidBits::replace(&data_[1], 0x0F, ((x & 0x03u) << 2) | (y & 0x03u));
    return true;
}

// A coordinate of 1.0 or more has no 10-bit form: refused like a negative
// one instead of being cut to its low bits.
bool EdidWhitePoint::set(float x, float y)
{
    const float scaledX = x * 1024.0f;
    const float scaledY = y * 1024.0f;
    if (!(scaledX >= 0.0f && scaledX < 1024.0f && scaledY >= 0.0f && scaledY < 1024.0f)) {
        return false;
    }
    return setBinary(static_cast<std::uint16_t>(scaledX), static_cast<std::uint16_t>(scaledY));
}
