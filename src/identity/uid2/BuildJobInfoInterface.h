#pragma once

#include "runtime/ErrorCode.h"

#include <cstdint>

namespace Uid2 {

// The build job that made a package: its number, its name (at most 36
// characters) and the version-control reference it built (at most 24).
class BuildJobInfoInterface
{
public:
    static constexpr unsigned int kJobNameSize = 36;
    static constexpr unsigned int kReferenceNameSize = 24;

    virtual ~BuildJobInfoInterface() = default;

    [[nodiscard]] virtual ErrorCode getJobNumber(uint32_t* value) const = 0;
    [[nodiscard]] virtual ErrorCode setJobNumber(uint32_t value) = 0;
    // The getters copy into a buffer of the given size, terminated.
    [[nodiscard]] virtual ErrorCode getJobName(char* buffer, unsigned int size) const = 0;
    [[nodiscard]] virtual ErrorCode setJobName(const char* name) = 0;
    [[nodiscard]] virtual ErrorCode getReferenceName(char* buffer, unsigned int size) const = 0;
    [[nodiscard]] virtual ErrorCode setReferenceName(const char* name) = 0;
};

}  // namespace Uid2
