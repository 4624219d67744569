/*
 * Exposes the a3 and a2 coefficients of the three colour channels in a caller-owned descriptor.
 * Getters read a single coefficient by byte offset, while setters write both coefficients of a
 * channel together.
 */
#pragma once

#include <cstdint>

// One channel's coefficients: a3 then a2, 16 bits each.
using EdidColorManagementChannelCoeff_t = unsigned char;

// Colour management data descriptor (tag 0xF9).
class EdidColorManagementDataDescriptor
{
public:
    static constexpr unsigned char kVersion = 3;

    explicit EdidColorManagementDataDescriptor(unsigned char* data) : data_(data) {}

    void initialize();
    bool isValid() const;
    // Channels start at bytes 6, 10 and 14, four bytes each, so blue a2 at 16-17 ends the 18-byte
    // descriptor.
    std::uint16_t getRedA3() const { return coefficient(6); }
    std::uint16_t getRedA2() const { return coefficient(8); }
    std::uint16_t getGreenA3() const { return coefficient(10); }
    std::uint16_t getGreenA2() const { return coefficient(12); }
    std::uint16_t getBlueA3() const { return coefficient(14); }
    std::uint16_t getBlueA2() const { return coefficient(16); }
    void setRed(std::uint16_t a3, std::uint16_t a2) { setChannel(6, a3, a2); }
    void setGreen(std::uint16_t a3, std::uint16_t a2) { setChannel(10, a3, a2); }
    void setBlue(std::uint16_t a3, std::uint16_t a2) { setChannel(14, a3, a2); }

private:
    std::uint16_t coefficient(unsigned offset) const;
    void setChannel(unsigned offset, std::uint16_t a3, std::uint16_t a2);

    // Not owned; must point at a whole descriptor, because initialize() clears all 18 bytes.
    unsigned char* data_;
};
