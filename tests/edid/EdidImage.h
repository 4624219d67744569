#pragma once

// A zeroed 384-byte image for the EDID view tests, with small helpers to
// write raw bytes the way a sink's EDID would hold them.

#include "edid/Edid.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

struct EdidImage
{
    unsigned char bytes[Edid::kSize] = {};

    Edid edid() { return Edid(bytes); }
    unsigned char* at(unsigned offset) { return bytes + offset; }
    void put(unsigned offset, std::initializer_list<unsigned> values)
    {
        for (unsigned value : values) {
            bytes[offset++] = static_cast<unsigned char>(value);
        }
    }
};

// The bytes as upper-case hex pairs separated by spaces ("00 FF 3A").
inline std::string spacedHex(const unsigned char* bytes, unsigned count)
{
    std::string text;
    char byte[4];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(byte, sizeof(byte), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += byte;
    }
    return text;
}
