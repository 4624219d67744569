#pragma once

#include "runtime/ErrorCode.h"

#include <cstdint>

namespace Uid2 {

// The length of a firmware package in bytes.
class FileInfoInterface
{
public:
    virtual ~FileInfoInterface() = default;

    [[nodiscard]] virtual ErrorCode getLength(uint32_t* value) const = 0;
    [[nodiscard]] virtual ErrorCode setLength(uint32_t value) = 0;
};

}  // namespace Uid2
