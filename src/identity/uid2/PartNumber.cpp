/*
 * Keeps a part number in memory and gives it out raw or as decimal text.
 */
#include "identity/uid2/PartNumber.h"

#include "identity/uid2/TextOutput.h"

namespace Uid2 {

PartNumber::~PartNumber() = default;

ErrorCode PartNumber::getRaw(unsigned long long* value) const
{
    *value = value_;
    return ErrorCode::ok_noCheckRequired;
}

ErrorCode PartNumber::setRaw(unsigned long long value)
{
    value_ = value;
    return ErrorCode::ok_noCheckRequired;
}

void PartNumber::getAsString(char* buffer, unsigned char size) const
{
    // The text "12345678 " has 9 characters, so it needs a buffer of 10 to arrive uncut.
    writeText(buffer, size, std::to_string(value_) + " ");
}

}  // namespace Uid2
