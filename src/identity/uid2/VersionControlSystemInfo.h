#pragma once

#include "identity/uid2/VersionControlSystemInfoInterface.h"

namespace Uid2 {

// Version-control information held in memory; type none and zero values
// after construction.
class VersionControlSystemInfo : public VersionControlSystemInfoInterface
{
public:
    VersionControlSystemInfo() = default;
    ~VersionControlSystemInfo() override;

    [[nodiscard]] ErrorCode getType(Type* value) const override;
    [[nodiscard]] ErrorCode setType(Type value) override;
    [[nodiscard]] ErrorCode getSvnRevision(uint32_t* value) const override;
    [[nodiscard]] ErrorCode setSvnRevision(uint32_t value) override;
    [[nodiscard]] ErrorCode getGitHash(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setGitHash(const unsigned char* value) override;
    [[nodiscard]] ErrorCode getArtifactoryMd5(unsigned char* value) const override;
    [[nodiscard]] ErrorCode setArtifactoryMd5(const unsigned char* value) override;

    // "SVN: <revision>", "GIT: " and the hash, "MD5: " and the digest (in
    // lowercase hex), "" without a type; cut to the buffer.
    void getAsString(char* buffer, unsigned char size) const;

private:
    // A success word when the type is the one asked for, else 1.
    [[nodiscard]] ErrorCode requireType(Type wanted) const;

    Type type_ = none;
    uint32_t revision_ = 0;
    unsigned char gitHash_[kGitHashSize] = {};
    unsigned char md5_[kMd5Size] = {};
};

}  // namespace Uid2
