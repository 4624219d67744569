#pragma once

#include <cstdint>

// Bit and byte helpers shared by the EDID views. Every helper works on one
// byte the caller already knows to be inside its view.
namespace EdidBits {

inline bool isSet(unsigned char byte, unsigned mask)
{
    return (byte & mask) == mask && mask != 0;
}

inline void set(unsigned char* byte, unsigned mask, bool on)
{
    if (on) {
        *byte = static_cast<unsigned char>(*byte | mask);
    } else {
        *byte = static_cast<unsigned char>(*byte & ~mask);
    }
}

// Replaces the bits of mask with value (already shifted into place).
inline void replace(unsigned char* byte, unsigned mask, unsigned value)
{
    *byte = static_cast<unsigned char>((*byte & ~mask) | (value & mask));
}

inline std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline void setLe16(unsigned char* p, unsigned value)
{
    p[0] = static_cast<unsigned char>(value & 0xFFu);
    p[1] = static_cast<unsigned char>((value >> 8) & 0xFFu);
}

// Two's complement of the sum of count bytes: the checksum byte that makes
// the whole range add up to 0 modulo 256.
inline unsigned char checksumOf(const unsigned char* p, unsigned count)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < count; ++i) {
        sum += p[i];
    }
    return static_cast<unsigned char>((256u - (sum & 0xFFu)) & 0xFFu);
}

inline bool sumsToZero(const unsigned char* p, unsigned count)
{
    unsigned sum = 0;
    for (unsigned i = 0; i < count; ++i) {
        sum += p[i];
    }
    return (sum & 0xFFu) == 0;
}

}  // namespace EdidBits
