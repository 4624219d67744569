/*
 * Presents the red, green, blue and white points of an EDID block as x/y pairs, either as raw
 * 10-bit numbers or as fractions of 1024. The public methods only pick a coordinate number and
 * pass it to a few private helpers that do the packing. Points are written as pairs, and a setter
 * returns false without changing anything if either value is out of range.
 */
#pragma once

#include <cstdint>

using EdidColorCharacteristicsStorage_t = unsigned char;

// Bytes 25-34 of the base block: eight 10-bit chromaticity coordinates, the
// low bit pairs packed into the first two bytes.
class EdidColorCharacteristics
{
public:
    static constexpr unsigned kSize = 10;
    // Exclusive limit: the largest storable value is 1023, which reads back as about 0.999, so 1.0
    // cannot be stored.
    static constexpr std::uint16_t kCoordinateLimit = 1024;

    // Holds the caller's pointer; the ten bytes must stay valid while the object is used.
    explicit EdidColorCharacteristics(EdidColorCharacteristicsStorage_t* data) : data_(data) {}

    std::uint16_t getRedXBinary() const { return getBinary(redX); }
    std::uint16_t getRedYBinary() const { return getBinary(redY); }
    std::uint16_t getGreenXBinary() const { return getBinary(greenX); }
    std::uint16_t getGreenYBinary() const { return getBinary(greenY); }
    std::uint16_t getBlueXBinary() const { return getBinary(blueX); }
    std::uint16_t getBlueYBinary() const { return getBinary(blueY); }
    std::uint16_t getWhiteXBinary() const { return getBinary(whiteX); }
    std::uint16_t getWhiteYBinary() const { return getBinary(whiteY); }
    float getRedX() const { return toFloat(redX); }
    float getRedY() const { return toFloat(redY); }
    float getGreenX() const { return toFloat(greenX); }
    float getGreenY() const { return toFloat(greenY); }
    float getBlueX() const { return toFloat(blueX); }
    float getBlueY() const { return toFloat(blueY); }
    float getWhiteX() const { return toFloat(whiteX); }
    float getWhiteY() const { return toFloat(whiteY); }

    bool setRedBinary(std::uint16_t x, std::uint16_t y) { return setPair(redX, x, y); }
    bool setGreenBinary(std::uint16_t x, std::uint16_t y) { return setPair(greenX, x, y); }
    bool setBlueBinary(std::uint16_t x, std::uint16_t y) { return setPair(blueX, x, y); }
    bool setWhiteBinary(std::uint16_t x, std::uint16_t y) { return setPair(whiteX, x, y); }
    // Floats are rounded to the nearest 1/1024, so a value may not read back exactly: 0.64 becomes
    // 655, which returns as about 0.6396.
    bool setRed(float x, float y) { return setPairFloat(redX, x, y); }
    bool setGreen(float x, float y) { return setPairFloat(greenX, x, y); }
    bool setBlue(float x, float y) { return setPairFloat(blueX, x, y); }
    bool setWhite(float x, float y) { return setPairFloat(whiteX, x, y); }

private:
    // Coordinate numbers in the order of the high bytes (27-34).
    enum Coordinate : unsigned { redX, redY, greenX, greenY, blueX, blueY, whiteX, whiteY };

    // The coordinate number also fixes the place: number / 4 selects the shared low-bits byte and
    // 2 + number the high byte. Reordering the enum would therefore change the stored layout.
    std::uint16_t getBinary(unsigned coordinate) const;
    float toFloat(unsigned coordinate) const;
    void setBinary(unsigned coordinate, std::uint16_t value);
    // Expects the number of an x coordinate; y is taken to be the next number.
    bool setPair(unsigned xCoordinate, std::uint16_t x, std::uint16_t y);
    bool setPairFloat(unsigned xCoordinate, float x, float y);

    EdidColorCharacteristicsStorage_t* data_;
};
