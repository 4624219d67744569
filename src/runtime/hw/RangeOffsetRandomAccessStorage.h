#pragma once

#include "runtime/hw/RandomAccessStorageInterface.h"

// A window into another storage. The window checks its own range; whether it
// lies inside the storage below is that storage's own check.
class RangeOffsetRandomAccessStorage : public RandomAccessStorageInterface
{
public:
    // The storage is not owned and must outlive the window.
    RangeOffsetRandomAccessStorage(RandomAccessStorageInterface* storage, uint32_t offset,
                                   uint32_t size);

    void changeRange(uint32_t offset, uint32_t size);

    uint32_t getSize() override;
    [[nodiscard]] ErrorCode read(uint32_t offset, uint8_t* data, uint32_t length) override;
    [[nodiscard]] ErrorCode write(uint32_t offset, const uint8_t* data, uint32_t length) override;
    [[nodiscard]] ErrorCode fill(uint32_t offset, uint8_t value, uint32_t length) override;

private:
    // The offset below, or false when it does not fit in 32 bits.
    bool translate(uint32_t offset, uint32_t* below) const;

    RandomAccessStorageInterface* storage_;
    uint32_t offset_;
    uint32_t size_;
};
