/*
 * Keeps the 16 raw bytes of a serial number and gives them out unchanged or as text.
 */
#include "identity/uid2/SerialNumber.h"

#include "identity/uid2/TextOutput.h"

#include <cstring>
#include <string>

namespace Uid2 {

SerialNumber::~SerialNumber() = default;

ErrorCode SerialNumber::getRaw(unsigned char* value) const
{
    std::memcpy(value, value_, kSize);
    return ErrorCode::ok_noCheckRequired;
}

ErrorCode SerialNumber::setRaw(const unsigned char* value)
{
    std::memcpy(value_, value, kSize);
    return ErrorCode::ok_noCheckRequired;
}

void SerialNumber::getAsString(char* buffer, unsigned char size) const
{
    const auto* text = reinterpret_cast<const char*>(value_);
    // strnlen stops at kSize, because a serial that fills all 16 bytes has no NUL to end the scan.
    writeText(buffer, size, std::string(text, strnlen(text, kSize)));
}

}  // namespace Uid2
