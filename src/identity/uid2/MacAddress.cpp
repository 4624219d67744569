/*
 * Copies six raw bytes in and out; no length is passed, so the caller's buffer must hold all six.
 */
#include "identity/uid2/MacAddress.h"

#include <cstring>

namespace Uid2 {

MacAddress::~MacAddress() = default;

ErrorCode MacAddress::getRaw(unsigned char* value) const
{
    std::memcpy(value, value_, kSize);
    return ErrorCode::ok_noCheckRequired;
}

ErrorCode MacAddress::setRaw(const unsigned char* value)
{
    std::memcpy(value_, value, kSize);
    return ErrorCode::ok_noCheckRequired;
}

}  // namespace Uid2
