/*
 * Lets code written against RandomAccessStorageInterface work on plain addressable memory.
 */
#pragma once

#include "runtime/hw/RandomAccessStorageInterface.h"

// Storage over a memory block that the caller owns.
class MemoryMappedRandomAccessStorage : public RandomAccessStorageInterface
{
public:
    MemoryMappedRandomAccessStorage(uint8_t* memory, uint32_t size);

    uint32_t getSize() override;
    [[nodiscard]] ErrorCode read(uint32_t offset, uint8_t* data, uint32_t length) override;
    [[nodiscard]] ErrorCode write(uint32_t offset, const uint8_t* data, uint32_t length) override;
    [[nodiscard]] ErrorCode fill(uint32_t offset, uint8_t value, uint32_t length) override;

private:
    // Never freed here; it must hold at least size_ bytes and outlive this object.
    uint8_t* memory_;
    uint32_t size_;
};
