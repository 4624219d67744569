#pragma once

#include "runtime/ErrorCode.h"

namespace Uid2 {

// Carries a hardware version: major and minor version and four variants.
class HardwareVersionInterface
{
public:
    virtual ~HardwareVersionInterface() = default;

    virtual ErrorCode getModdingVariant(unsigned char* value) const = 0;
    virtual ErrorCode setModdingVariant(unsigned char value) = 0;
    virtual ErrorCode getProductVariant(unsigned char* value) const = 0;
    virtual ErrorCode setProductVariant(unsigned char value) = 0;
    virtual ErrorCode getThdVariant(unsigned char* value) const = 0;
    virtual ErrorCode setThdVariant(unsigned char value) = 0;
    virtual ErrorCode getSmdVariant(unsigned char* value) const = 0;
    virtual ErrorCode setSmdVariant(unsigned char value) = 0;
    virtual ErrorCode getMinorVersion(unsigned char* value) const = 0;
    virtual ErrorCode setMinorVersion(unsigned char value) = 0;
    virtual ErrorCode getMajorVersion(unsigned char* value) const = 0;
    virtual ErrorCode setMajorVersion(unsigned char value) = 0;
};

}  // namespace Uid2
