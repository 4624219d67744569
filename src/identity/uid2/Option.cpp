/*
 * Gives the option classes one shared way to store their header, built in memory and written in a
 * single access.
 */
#include "identity/uid2/Option.h"

namespace Uid2 {

ErrorCode Option::writeHeader(HeaderAccessor* header, unsigned char id, unsigned char shortData,
                              uint16_t length)
{
    const OptionHeader value{id, shortData, length};
    // Raw bytes are written, which relies on the struct being exactly 4 bytes.
    ErrorCode written =
        header->write(0, reinterpret_cast<const uint8_t*>(&value), sizeof(OptionHeader));
    if (written.hasError()) {
        return written.addError(kAccessFailed);
    }
    return ErrorCode::ok;
}

}  // namespace Uid2
