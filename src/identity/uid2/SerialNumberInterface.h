#pragma once

#include "runtime/ErrorCode.h"

namespace Uid2 {

// Carries a serial number: 16 bytes of text padded with NUL bytes.
class SerialNumberInterface
{
public:
    static constexpr unsigned int kSize = 16;

    virtual ~SerialNumberInterface() = default;

    // Both move exactly kSize bytes.
    [[nodiscard]] virtual ErrorCode getRaw(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setRaw(const unsigned char* value) = 0;
};

}  // namespace Uid2
