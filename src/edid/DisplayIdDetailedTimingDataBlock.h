#pragma once

#include "edid/DisplayIdDataBlockBase.h"
#include "edid/DisplayIdTypeIDetailedTimingDescriptor.h"
#include "runtime/ErrorCode.h"

// Type I detailed timing data block (tag 0x03): 20-byte descriptors.
class DisplayIdDetailedTimingDataBlock
{
public:
    explicit DisplayIdDetailedTimingDataBlock(unsigned char* block) : base_(block) {}
    explicit DisplayIdDetailedTimingDataBlock(DisplayIdDataBlockBase base) : base_(base) {}

    void initialize() { base_.initialize(DisplayIdDataBlockBase::typeIDetailedTiming); }
    bool isValid() const;
    unsigned getDetailedTimingDescriptorCount() const;
    // Code 2 when the descriptor does not fit the payload length byte or the
    // block's buffer.
    [[nodiscard]] ErrorCode addDetailedTimingDescriptor(
        DisplayIdTypeIDetailedTimingDescriptor descriptor);
    DisplayIdTypeIDetailedTimingDescriptor getDetailedTimingDescriptor(unsigned i) const;
    DisplayIdTypeIDetailedTimingDescriptor getPreferredDetailedTimingDescriptor() const;
    DisplayIdDataBlockBase getBase() const { return base_; }

private:
    DisplayIdDataBlockBase base_;
};
