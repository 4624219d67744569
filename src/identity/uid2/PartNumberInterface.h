#pragma once

#include "runtime/ErrorCode.h"

namespace Uid2 {

// Carries a part number (unsigned 64 bits) between a record and its user.
class PartNumberInterface
{
public:
    virtual ~PartNumberInterface() = default;

    [[nodiscard]] virtual ErrorCode getRaw(unsigned long long* value) const = 0;
    [[nodiscard]] virtual ErrorCode setRaw(unsigned long long value) = 0;
};

}  // namespace Uid2
