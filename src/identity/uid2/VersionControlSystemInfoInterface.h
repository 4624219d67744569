#pragma once

#include "runtime/ErrorCode.h"

#include <cstdint>

namespace Uid2 {

// Where a package's build came from: a Subversion revision, a Git hash or
// the MD5 of the build artefact. Each value's accessors answer 1 and change
// nothing unless the type is that value's.
class VersionControlSystemInfoInterface
{
public:
    enum Type : unsigned char { none = 0, svnRevision = 1, gitHash = 2, artifactoryMd5 = 3 };
    static constexpr unsigned int kGitHashSize = 6;
    static constexpr unsigned int kMd5Size = 16;

    virtual ~VersionControlSystemInfoInterface() = default;

    [[nodiscard]] virtual ErrorCode getType(Type* value) const = 0;
    [[nodiscard]] virtual ErrorCode setType(Type value) = 0;
    [[nodiscard]] virtual ErrorCode getSvnRevision(uint32_t* value) const = 0;
    [[nodiscard]] virtual ErrorCode setSvnRevision(uint32_t value) = 0;
    [[nodiscard]] virtual ErrorCode getGitHash(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setGitHash(const unsigned char* value) = 0;
    [[nodiscard]] virtual ErrorCode getArtifactoryMd5(unsigned char* value) const = 0;
    [[nodiscard]] virtual ErrorCode setArtifactoryMd5(const unsigned char* value) = 0;
};

}  // namespace Uid2
