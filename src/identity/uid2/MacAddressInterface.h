#pragma once

#include "runtime/ErrorCode.h"

namespace Uid2 {

// Carries a MAC address: six bytes in transmission order.
class MacAddressInterface
{
public:
    static constexpr unsigned int kSize = 6;

    virtual ~MacAddressInterface() = default;

    // Both move exactly kSize bytes.
    [[nodiscard]] virtual ErrorCode getRaw(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setRaw(const unsigned char* value) = 0;
};

}  // namespace Uid2
