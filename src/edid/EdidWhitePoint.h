/*
 * Views a white point in the caller's bytes: index, a byte of low coordinate bits, the high eight
 * bits of x and of y, then gamma, each coordinate being a 10-bit count of 1/1024 steps.
 */
#pragma once

#include "edid/EdidGammaRepresentation.h"

#include <cstdint>

// One 5-byte white point of a colour point descriptor.
class EdidWhitePoint
{
public:
    static constexpr unsigned kSize = 5;
    static constexpr std::uint16_t kCoordinateLimit = 1024;

    explicit EdidWhitePoint(unsigned char* data) : data_(data) {}

    void initialize();
    // The low four bits carry the coordinates' lowest bits; the upper four must be zero.
    bool isValid() const { return (data_[1] & 0xF0u) == 0; }
    unsigned char getIndex() const { return data_[0]; }
    void setIndex(unsigned char index) { data_[0] = index; }
    std::uint16_t getXBinary() const;
    std::uint16_t getYBinary() const;
    float getX() const { return static_cast<float>(getXBinary()) / 1024.0f; }
    float getY() const { return static_cast<float>(getYBinary()) / 1024.0f; }
    bool setBinary(std::uint16_t x, std::uint16_t y);
    bool set(float x, float y);
    EdidGammaRepresentation getGamma() const { return EdidGammaRepresentation(data_ + 4); }

private:
    unsigned char* data_;
};
