#pragma once

// A zeroed 384-byte image for the EDID view tests, with small helpers to
// write raw bytes the way a sink's EDID would hold them.

#include "edid/Edid.h"

#include <cstring>
#include <initializer_list>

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
