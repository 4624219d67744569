/*
 * Serves reads, writes and fills straight from a caller's memory block, after isValidRange has
 * checked each request against the size given at construction. A refused request touches no byte.
 */
#include "runtime/hw/MemoryMappedRandomAccessStorage.h"

#include <cstring>

MemoryMappedRandomAccessStorage::MemoryMappedRandomAccessStorage(uint8_t* memory, uint32_t size)
    : memory_(memory), size_(size)
{}

uint32_t MemoryMappedRandomAccessStorage::getSize()
{
    return size_;
}

ErrorCode MemoryMappedRandomAccessStorage::read(uint32_t offset, uint8_t* data, uint32_t length)
{
    if (!isValidRange(offset, length)) {
        return ErrorCode(outOfRange);
    }
    // An empty request is valid even at offset == size. It skips memcpy, which must not be given a
    // null pointer even for zero bytes.
    if (length > 0) {
        std::memcpy(data, memory_ + offset, length);
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode MemoryMappedRandomAccessStorage::write(uint32_t offset, const uint8_t* data,
                                                 uint32_t length)
{
    if (!isValidRange(offset, length)) {
        return ErrorCode(outOfRange);
    }
    if (length > 0) {
        // The source must not overlap the target range, as memcpy does not allow it.
        std::memcpy(memory_ + offset, data, length);
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode MemoryMappedRandomAccessStorage::fill(uint32_t offset, uint8_t value, uint32_t length)
{
    if (!isValidRange(offset, length)) {
        return ErrorCode(outOfRange);
    }
    if (length > 0) {
        std::memset(memory_ + offset, value, length);
    }
    return ErrorCode(ErrorCode::ok);
}
