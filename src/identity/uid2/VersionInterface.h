/*
 * Lets code fill or read a version without knowing how it is stored. Values travel through the
 * pointer or argument, since the return value is taken by the error code, which callers are meant
 * to check or drop explicitly.
 */
#pragma once

#include "runtime/ErrorCode.h"

namespace Uid2 {

// A firmware package's version: major, minor, hotfix and release candidate.
class VersionInterface
{
public:
    virtual ~VersionInterface() = default;

    [[nodiscard]] virtual ErrorCode getMajor(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setMajor(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getMinor(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setMinor(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getHotfix(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setHotfix(unsigned char value) = 0;
    [[nodiscard]] virtual ErrorCode getRc(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setRc(unsigned char value) = 0;
};

}  // namespace Uid2
