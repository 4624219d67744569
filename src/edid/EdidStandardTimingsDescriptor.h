/*
 * Wraps a descriptor in the caller's buffer and hands out views of its entries.
 */
#pragma once

#include "edid/EdidStandardTiming.h"

// Standard timings descriptor (tag 0xFA): six more standard timings.
class EdidStandardTimingsDescriptor
{
public:
    static constexpr unsigned kTimingCount = 6;

    explicit EdidStandardTimingsDescriptor(unsigned char* data) : data_(data) {}

    void initialize();
    bool isValid() const;
    EdidStandardTiming getStandardTiming(unsigned i) const
    {
        // The entries fill bytes 5 to 16; index 6 wraps to entry 0.
        return EdidStandardTiming(data_ + 5 + EdidStandardTiming::kSize * (i % kTimingCount));
    }

private:
    unsigned char* data_;
};
