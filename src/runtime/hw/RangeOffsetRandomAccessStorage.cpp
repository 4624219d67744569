/*
 * Presents part of another storage as a storage of its own that starts at offset 0. Each read,
 * write or fill is checked against the window's size, moved by the window's offset and passed on.
 * The result of the storage below is returned unchanged.
 */
#include "runtime/hw/RangeOffsetRandomAccessStorage.h"

RangeOffsetRandomAccessStorage::RangeOffsetRandomAccessStorage(
    RandomAccessStorageInterface* storage, uint32_t offset, uint32_t size)
    : storage_(storage), offset_(offset), size_(size)
{}

void RangeOffsetRandomAccessStorage::changeRange(uint32_t offset, uint32_t size)
{
    // The new range is not checked here; one that reaches too far shows only when an access is
    // refused.
    offset_ = offset;
    size_ = size;
}

uint32_t RangeOffsetRandomAccessStorage::getSize()
{
    return size_;
}

bool RangeOffsetRandomAccessStorage::translate(uint32_t offset, uint32_t* below) const
{
    // A window placed near the top of the 32-bit space must not wrap round to offset 0.
    const uint64_t sum = uint64_t(offset_) + offset;
    // With offset_ 0xFFFFFFF0, offset 0x0F gives 0xFFFFFFFF and passes, while 0x10 gives
    // 0x100000000 and is refused.
    if (sum > UINT32_MAX) {
        return false;
    }
    *below = static_cast<uint32_t>(sum);
    return true;
}

ErrorCode RangeOffsetRandomAccessStorage::read(uint32_t offset, uint8_t* data, uint32_t length)
{
    uint32_t below = 0;
    // Only the start is translated. The length goes down as it is, and the storage below checks
    // the end.
    if (!isValidRange(offset, length) || !translate(offset, &below)) {
        return ErrorCode(outOfRange);
    }
    return storage_->read(below, data, length);
}

ErrorCode RangeOffsetRandomAccessStorage::write(uint32_t offset, const uint8_t* data,
                                                uint32_t length)
{
    uint32_t below = 0;
    if (!isValidRange(offset, length) || !translate(offset, &below)) {
        return ErrorCode(outOfRange);
    }
    return storage_->write(below, data, length);
}

ErrorCode RangeOffsetRandomAccessStorage::fill(uint32_t offset, uint8_t value, uint32_t length)
{
    uint32_t below = 0;
    if (!isValidRange(offset, length) || !translate(offset, &below)) {
        return ErrorCode(outOfRange);
    }
    return storage_->fill(below, value, length);
}
