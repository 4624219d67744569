#pragma once

#include "runtime/ErrorCode.h"

namespace Uid2 {

// The id of a board's end-of-line test: 16 bytes.
class EolTestInterface
{
public:
    static constexpr unsigned int kSize = 16;

    virtual ~EolTestInterface() = default;

    // Both move exactly kSize bytes.
    [[nodiscard]] virtual ErrorCode getTestId(unsigned char* id) const = 0;
    [[nodiscard]] virtual ErrorCode setTestId(const unsigned char* id) = 0;
    // (size - 1) / 2 bytes, at most 16, as two lowercase hex digits each,
    // terminated.
    [[nodiscard]] virtual ErrorCode getAsString(char* buffer, unsigned char size) const = 0;
};

}  // namespace Uid2
