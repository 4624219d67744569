/*
 * Keeps the four version parts as plain bytes and gives them out singly, packed into one word or
 * as text; the setters take any byte value.
 */
#include "identity/uid2/Version.h"

#include "identity/uid2/TextOutput.h"

#include <cstdio>

namespace Uid2 {

Version::~Version() = default;

ErrorCode Version::getMajor(unsigned char* value) const
{
    *value = major_;
    return ErrorCode::ok;
}

ErrorCode Version::setMajor(unsigned char value)
{
    major_ = value;
    return ErrorCode::ok;
}

ErrorCode Version::getMinor(unsigned char* value) const
{
    *value = minor_;
    return ErrorCode::ok;
}

ErrorCode Version::setMinor(unsigned char value)
{
    minor_ = value;
    return ErrorCode::ok;
}

ErrorCode Version::getHotfix(unsigned char* value) const
{
    *value = hotfix_;
    return ErrorCode::ok;
}

ErrorCode Version::setHotfix(unsigned char value)
{
    hotfix_ = value;
    return ErrorCode::ok;
}

ErrorCode Version::getRc(unsigned char* value) const
{
    *value = rc_;
    return ErrorCode::ok;
}

ErrorCode Version::setRc(unsigned char value)
{
    rc_ = value;
    return ErrorCode::ok;
}

uint32_t Version::getRawVersion() const
{
    // Widening before the shift keeps an rc of 128 or more out of a signed int's sign bit. Version
    // 1.2.3 with rc 4 gives 0x04030201.
    return uint32_t(major_) | uint32_t(minor_) << 8 | uint32_t(hotfix_) << 16 | uint32_t(rc_) << 24;
}

void Version::getAsString(char* buffer, unsigned char size) const
{
    // The longest text, v255.255.255b255, takes 17 bytes with its terminator.
    char text[20];
    snprintf(text, sizeof(text), "v%d.%d.%db%d", major_, minor_, hotfix_, rc_);
    writeText(buffer, size, text);
}

}  // namespace Uid2
