/*
 * Converts chromaticity coordinates between floats, 10-bit integers and their split storage. A
 * coordinate's upper eight bits have a byte of their own, while its lowest two share a byte with
 * three other coordinates. Float setters round first and then go through the integer path, which
 * holds the range check.
 */
#include "edid/EdidColorCharacteristics.h"

#include "edid/EdidBits.h"

namespace {

unsigned lowShift(unsigned coordinate)
{
    // The first coordinate of each group of four sits in the top bits: 0 gives shift 6, 3 gives 0,
    // and 4 starts again at 6.
    return 6 - 2 * (coordinate % 4);
}

// Single precision and truncation, as the coordinates have always been
// rounded; a negative or too large value is refused before the conversion.
bool toBinary(float value, std::uint16_t* binary)
{
    const float scaled = value * 1024.0f + 0.5f;
    // The negated test also refuses NaN, and the upper bound keeps the cast within 16 bits. 1.0
    // passes here as 1024 and is refused later by setPair().
    if (!(scaled >= 0.0f && scaled < 65536.0f)) {
        return false;
    }
    *binary = static_cast<std::uint16_t>(scaled);
    return true;
}

}  // namespace

std::uint16_t EdidColorCharacteristics::getBinary(unsigned coordinate) const
{
    const unsigned low =
        (static_cast<unsigned>(data_[coordinate / 4]) >> lowShift(coordinate)) & 0x03u;
    return static_cast<std::uint16_t>(data_[2 + coordinate] * 4u + low);
}

float EdidColorCharacteristics::toFloat(unsigned coordinate) const
{
    return static_cast<float>(getBinary(coordinate)) / 1024.0f;
}

void EdidColorCharacteristics::setBinary(unsigned coordinate, std::uint16_t value)
{
    // 655 (0x28F) is stored as high byte 0xA3 and low pair 3; reading gives 163 * 4 + 3 = 655.
    data_[2 + coordinate] = static_cast<unsigned char>(value >> 2);
    const unsigned shift = lowShift(coordinate);
    EdidBits::replace(&data_[coordinate / 4], 0x03u << shift, (value & 0x03u) << shift);
}

bool EdidColorCharacteristics::setPair(unsigned xCoordinate, std::uint16_t x, std::uint16_t y)
{
    // Both values are checked before either is written, so a refused pair leaves the old point
    // whole.
    if (x >= kCoordinateLimit || y >= kCoordinateLimit) {
        return false;
    }
    setBinary(xCoordinate, x);
    setBinary(xCoordinate + 1, y);
    return true;
}

bool EdidColorCharacteristics::setPairFloat(unsigned xCoordinate, float x, float y)
{
    std::uint16_t binaryX = 0;
    std::uint16_t binaryY = 0;
    if (!toBinary(x, &binaryX) || !toBinary(y, &binaryY)) {
        return false;
    }
    return setPair(xCoordinate, binaryX, binaryY);
}
