/*
 * Holds one type and a separate store for each of the three kinds of value. The type decides which
 * store may be used: the value accessors first pass through requireType(), and getAsString() picks
 * its text by the same field. A caller therefore has to call setType() before it sets or reads a
 * value.
 */
#include "identity/uid2/VersionControlSystemInfo.h"

#include "identity/uid2/TextOutput.h"

#include <cstring>
#include <string>

namespace Uid2 {

namespace {
constexpr unsigned int kOtherType = 1;
}  // namespace

VersionControlSystemInfo::~VersionControlSystemInfo() = default;

ErrorCode VersionControlSystemInfo::requireType(Type wanted) const
{
    return type_ == wanted ? ErrorCode(ErrorCode::ok_noCheckRequired) : ErrorCode(kOtherType);
}

ErrorCode VersionControlSystemInfo::getType(Type* value) const
{
    *value = type_;
    return ErrorCode::ok;
}

ErrorCode VersionControlSystemInfo::setType(Type value)
{
    // The stores are not cleared here. A revision set earlier is still there when the type goes to
    // gitHash and back to svnRevision.
    type_ = value;
    return ErrorCode::ok;
}

ErrorCode VersionControlSystemInfo::getSvnRevision(uint32_t* value) const
{
    // On a refused type the output stays untouched, so the caller must check the result before
    // using it.
    ErrorCode allowed = requireType(svnRevision);
    if (!allowed.hasError()) {
        *value = revision_;
    }
    return allowed;
}

ErrorCode VersionControlSystemInfo::setSvnRevision(uint32_t value)
{
    ErrorCode allowed = requireType(svnRevision);
    if (!allowed.hasError()) {
        revision_ = value;
    }
    return allowed;
}

ErrorCode VersionControlSystemInfo::getGitHash(unsigned char* value) const
{
    ErrorCode allowed = requireType(gitHash);
    if (!allowed.hasError()) {
        // Copies raw bytes, not text: value must have room for kGitHashSize bytes, and no
        // terminator is added.
        std::memcpy(value, gitHash_, kGitHashSize);
    }
    return allowed;
}

ErrorCode VersionControlSystemInfo::setGitHash(const unsigned char* value)
{
    ErrorCode allowed = requireType(gitHash);
    if (!allowed.hasError()) {
        std::memcpy(gitHash_, value, kGitHashSize);
    }
    return allowed;
}

ErrorCode VersionControlSystemInfo::getArtifactoryMd5(unsigned char* value) const
{
    ErrorCode allowed = requireType(artifactoryMd5);
    if (!allowed.hasError()) {
        std::memcpy(value, md5_, kMd5Size);
    }
    return allowed;
}

ErrorCode VersionControlSystemInfo::setArtifactoryMd5(const unsigned char* value)
{
    ErrorCode allowed = requireType(artifactoryMd5);
    if (!allowed.hasError()) {
        std::memcpy(md5_, value, kMd5Size);
    }
    return allowed;
}

void VersionControlSystemInfo::getAsString(char* buffer, unsigned char size) const
{
    std::string text;
    // The 6 hash bytes become 12 hex digits, 17 characters with the prefix; the 16 digest bytes
    // give 37.
    switch (type_) {
        case svnRevision:
            text = "SVN: " + std::to_string(revision_);
            break;
        case gitHash:
            text = "GIT: " + lowercaseHex(gitHash_, kGitHashSize);
            break;
        case artifactoryMd5:
            text = "MD5: " + lowercaseHex(md5_, kMd5Size);
            break;
        default:
            break;
    }
    writeText(buffer, size, text);
}

}  // namespace Uid2
