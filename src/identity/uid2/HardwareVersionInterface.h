/*
 * Lets code read and fill a hardware version without knowing the class that stores it.
 */
#pragma once

#include "runtime/ErrorCode.h"

namespace Uid2 {

// Carries a hardware version: major and minor version and four variants.
class HardwareVersionInterface
{
public:
    // Virtual, so an implementation can be deleted through a pointer to this interface.
    virtual ~HardwareVersionInterface() = default;

    // The value comes back through the pointer because the return value carries the ErrorCode.
    // Variants are plain numbers; HardwareVersion turns them into letters only in its text, 0
    // becoming 'A'.
    [[nodiscard]] virtual ErrorCode getModdingVariant(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setModdingVariant(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getProductVariant(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setProductVariant(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getThdVariant(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setThdVariant(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getSmdVariant(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setSmdVariant(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getMinorVersion(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setMinorVersion(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getMajorVersion(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setMajorVersion(unsigned char value) = 0;
};

}  // namespace Uid2
