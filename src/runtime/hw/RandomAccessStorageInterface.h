#pragma once

#include "runtime/ErrorCode.h"

#include <cstdint>

// Byte-addressed storage. Results: 0 success, 1 the range lies outside the
// storage, 2 the medium failed (with the medium's own code below it).
class RandomAccessStorageInterface
{
public:
    enum Result : unsigned { success = 0, outOfRange = 1, mediumFailed = 2 };

    virtual uint32_t getSize() = 0;
    [[nodiscard]] virtual ErrorCode read(uint32_t offset, uint8_t* data, uint32_t length) = 0;
    [[nodiscard]] virtual ErrorCode write(uint32_t offset, const uint8_t* data,
                                          uint32_t length) = 0;
    [[nodiscard]] virtual ErrorCode fill(uint32_t offset, uint8_t value, uint32_t length) = 0;
    virtual ~RandomAccessStorageInterface() = default;

    // offset <= size and offset + length <= size, the sum without wrap-around.
    bool isValidRange(uint32_t offset, uint32_t length);
};
