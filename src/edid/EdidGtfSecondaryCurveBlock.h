/*
 * Gives access to the curve parameters inside the caller's descriptor. set() leaves bytes 0 and 1
 * alone, so new memory needs initialize() first.
 */
#pragma once

#include <cstdint>

// Bytes 11-17 of a range-limits descriptor with the secondary GTF curve code.
class EdidGtfSecondaryCurveBlock
{
public:
    static constexpr unsigned kSize = 7;
    static constexpr unsigned char kHalvedLimit = 128;

    explicit EdidGtfSecondaryCurveBlock(unsigned char* data) : data_(data) {}

    void initialize();
    bool isValid() const { return data_[0] == 0; }
    // Stored doubled, in half steps: byte 80 reads as 40, and so does 81.
    unsigned char getC() const { return data_[2] / 2; }
    std::uint16_t getM() const;
    unsigned char getK() const { return data_[5]; }
    unsigned char getJ() const { return data_[6] / 2; }
    bool set(unsigned char c, std::uint16_t m, unsigned char k, unsigned char j);

private:
    unsigned char* data_;
};
