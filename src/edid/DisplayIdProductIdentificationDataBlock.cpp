/*
 * Fills and reads one product identification block through base_, which supplies the payload
 * pointer and the range check. Fixed-size fields pass through read and write; the name has its own
 * pair of methods because its length varies. Each method checks its range before it copies, so a
 * refused call changes nothing.
 */
#include "edid/DisplayIdProductIdentificationDataBlock.h"

#include <cstring>

namespace {

constexpr unsigned kNameLengthByte = 11;
constexpr unsigned kProductRefused = 1;

}  // namespace

void DisplayIdProductIdentificationDataBlock::initialize()
{
    // With too little room the block stays untouched, and the caller gets no signal because
    // nothing is returned.
    const unsigned size = DisplayIdDataBlockBase::kHeaderSize + kFixedPayload;
    if (base_.getRoom() < size) {
        return;
    }
    std::memset(base_.getData(), 0, size);
    base_.setTag(DisplayIdDataBlockBase::productIdentification);
    base_.setContentLength(kFixedPayload);
}

ErrorCode DisplayIdProductIdentificationDataBlock::read(unsigned offset, unsigned count,
                                                        unsigned char* out) const
{
    if (!base_.isPayloadInside(offset, count)) {
        return ErrorCode(kProductRefused);
    }
    std::memcpy(out, base_.getContent() + offset, count);
    return ErrorCode::ok;
}

ErrorCode DisplayIdProductIdentificationDataBlock::write(unsigned offset, unsigned count,
                                                         const unsigned char* in)
{
    if (!base_.isPayloadInside(offset, count)) {
        return ErrorCode(kProductRefused);
    }
    std::memcpy(base_.getContent() + offset, in, count);
    return ErrorCode::ok;
}

ErrorCode DisplayIdProductIdentificationDataBlock::setProductName(const unsigned char* name,
                                                                  unsigned char n)
{
    // The limit on n also keeps the new content length, at most 12 + 236 = 248, within an unsigned
    // char.
    if (n > kMaxNameLength || !base_.isPayloadInside(0, kFixedPayload + n)) {
        return ErrorCode(kProductRefused);
    }
    std::memcpy(base_.getContent() + kFixedPayload, name, n);
    // A 5-byte name stores 5 here and a content length of 17. Bytes left from a longer earlier
    // name stay in the buffer but fall outside both counts.
    base_.getContent()[kNameLengthByte] = n;
    base_.setContentLength(static_cast<unsigned char>(kFixedPayload + n));
    return ErrorCode::ok;
}

ErrorCode DisplayIdProductIdentificationDataBlock::getProductName(unsigned char* out,
                                                                  unsigned char* outLength,
                                                                  unsigned char room) const
{
    if (!base_.isPayloadInside(kNameLengthByte, 1)) {
        return ErrorCode(kProductRefused);
    }
    const unsigned char n = base_.getContent()[kNameLengthByte];
    // n comes from the block itself, so it is held against the caller's room and against the
    // payload. The copy gets no terminating zero; outLength is the sole mark of its end.
    if (room < n || !base_.isPayloadInside(kFixedPayload, n)) {
        return ErrorCode(kProductRefused);
    }
    std::memcpy(out, base_.getContent() + kFixedPayload, n);
    *outLength = n;
    return ErrorCode::ok;
}
