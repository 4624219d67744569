#pragma once

#include "edid/EdidWhitePoint.h"

// Colour point descriptor (tag 0xFB): two additional white points.
class EdidColorPointDescriptor
{
public:
    explicit EdidColorPointDescriptor(unsigned char* data) : data_(data) {}

    void initialize();
    bool isValid() const;
    EdidWhitePoint getWhitePoint(unsigned i) const
    {
        return EdidWhitePoint(data_ + 5 + EdidWhitePoint::kSize * (i % 2));
    }

private:
    unsigned char* data_;
};
