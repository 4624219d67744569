/*
 * Stores 20-byte timing descriptors back to back in the payload of a DisplayID block and finds
 * them by offset. The payload length byte gives both the append position and the read limit, while
 * the room known to the base view bounds each access. A look-up that finds nothing returns a
 * default-constructed descriptor.
 */
#include "edid/DisplayIdDetailedTimingDataBlock.h"

#include <cstring>

namespace {

constexpr unsigned kDescriptorSize = DisplayIdTypeIDetailedTimingDescriptor::kSize;
constexpr unsigned kRefused = 2;

}  // namespace

bool DisplayIdDetailedTimingDataBlock::isValid() const
{
    return base_.getContentLength() % kDescriptorSize == 0 && base_.isValid();
}

unsigned DisplayIdDetailedTimingDataBlock::getDetailedTimingDescriptorCount() const
{
    return base_.getContentLength() / kDescriptorSize;
}

ErrorCode DisplayIdDetailedTimingDataBlock::addDetailedTimingDescriptor(
    DisplayIdTypeIDetailedTimingDescriptor descriptor)
{
    const unsigned length = base_.getContentLength();
    // The length byte ends at 255, so 12 descriptors (240 bytes) fit and a 13th, needing 260, is
    // refused.
    if (length + kDescriptorSize > DisplayIdDataBlockBase::kMaxPayload ||
        !base_.isPayloadInside(length, kDescriptorSize)) {
        return ErrorCode(kRefused);
    }
    std::memcpy(base_.getContent() + length, descriptor.getData(), kDescriptorSize);
    base_.setContentLength(static_cast<unsigned char>(length + kDescriptorSize));
    return ErrorCode::ok;
}

DisplayIdTypeIDetailedTimingDescriptor
DisplayIdDetailedTimingDataBlock::getDetailedTimingDescriptor(unsigned i) const
{
    const unsigned offset = kDescriptorSize * i;
    // A huge i could wrap the product to a small offset that passes the other tests, so i is
    // bounded on its own.
    if (i >= DisplayIdDataBlockBase::kMaxPayload || offset >= base_.getContentLength() ||
        !base_.isPayloadInside(offset, kDescriptorSize)) {
        return DisplayIdTypeIDetailedTimingDescriptor();
    }
    return DisplayIdTypeIDetailedTimingDescriptor(base_.getContent() + offset);
}

DisplayIdTypeIDetailedTimingDescriptor
DisplayIdDetailedTimingDataBlock::getPreferredDetailedTimingDescriptor() const
{
    // The first descriptor marked preferred wins.
    for (unsigned i = 0; kDescriptorSize * i < base_.getContentLength(); ++i) {
        const DisplayIdTypeIDetailedTimingDescriptor descriptor = getDetailedTimingDescriptor(i);
        if (descriptor.isPreferredDetailedTiming()) {
            return descriptor;
        }
    }
    return DisplayIdTypeIDetailedTimingDescriptor();
}
