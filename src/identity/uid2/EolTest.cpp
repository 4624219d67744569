/*
 * Keeps a 16-byte id in memory, moves it to and from an option's storage and formats it as hex.
 * load replaces the id from storage; save writes the header and then the bytes.
 */
#include "identity/uid2/EolTest.h"

#include "identity/uid2/TextOutput.h"

#include <cstring>

namespace Uid2 {
namespace Options {

EolTest::~EolTest() = default;

ErrorCode EolTest::getTestId(unsigned char* id) const
{
    std::memcpy(id, id_, kSize);
    return ErrorCode::ok;
}

ErrorCode EolTest::setTestId(const unsigned char* id)
{
    std::memcpy(id_, id, kSize);
    return ErrorCode::ok;
}

ErrorCode EolTest::getAsString(char* buffer, unsigned char size) const
{
    // Each byte needs two digits and the text one terminator: size 10 shows 4 bytes, size 33 all
    // 16. Size 0 is handled apart because 0 - 1u would wrap.
    const unsigned int room = size > 0 ? (size - 1u) / 2 : 0;
    writeText(buffer, size, lowercaseHex(id_, room < kSize ? room : kSize));
    return ErrorCode::ok;
}

ErrorCode EolTest::load(RandomAccessStorageInterface* data)
{
    ErrorCode read = data->read(0, id_, kSize);
    if (read.hasError()) {
        return read.addError(kAccessFailed);
    }
    return ErrorCode::ok;
}

ErrorCode EolTest::save(RandomAccessStorageInterface* data, HeaderAccessor* header) const
{
    // When the header fails, no data is written.
    ErrorCode headed = writeHeader(header, kOptionId, 0, kSize);
    if (headed.hasError()) {
        return headed;
    }
    ErrorCode written = data->write(0, id_, kSize);
    if (written.hasError()) {
        return written.addError(kAccessFailed);
    }
    return ErrorCode::ok;
}

}  // namespace Options
}  // namespace Uid2
