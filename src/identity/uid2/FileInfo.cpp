/*
 * Keeps one 32-bit length and hands it back unchanged; no value is refused.
 */
#include "identity/uid2/FileInfo.h"

namespace Uid2 {

FileInfo::~FileInfo() = default;

ErrorCode FileInfo::getLength(uint32_t* value) const
{
    *value = length_;
    return ErrorCode::ok;
}

ErrorCode FileInfo::setLength(uint32_t value)
{
    length_ = value;
    return ErrorCode::ok;
}

}  // namespace Uid2
