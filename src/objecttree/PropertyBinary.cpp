/*
 * Keeps a block of bytes as a property value whose text form is two hex digits per byte. Incoming
 * text is decoded completely and then passed to setValue, which stores and announces it only if it
 * differs; outgoing text is built from getValue under the property lock.
 */
#include "objecttree/PropertyBinary.h"

#include "runtime/LockGuard.h"

#include <climits>
#include <cstdlib>
#include <cstring>

PropertyBinary::PropertyBinary(const char* name) : Property(name) {}

PropertyBinary::~PropertyBinary() = default;

Bx3ErrorCodes_t PropertyBinary::setValue(const unsigned char* data, unsigned int length)
{
    // Null with length 0 is accepted and empties the value.
    if (data == nullptr && length != 0) {
        return BX3_INVALID_VALUE;
    }
    LockGuard guard(getLock());
    if (length == data_.size() && (length == 0 || std::memcmp(data_.data(), data, length) == 0)) {
        return BX3_OK;
    }
    data_.assign(data, data + length);
    return commitChange();
}

// length is the buffer's room on entry and the bytes delivered on return: with 10 stored and room
// for 4, the first 4 are copied. A null buffer asks for the length alone.
Bx3ErrorCodes_t PropertyBinary::getValue(unsigned char* buffer, unsigned int* length)
{
    if (length == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(getLock());
    unsigned int stored = static_cast<unsigned int>(data_.size());
    if (stored < *length) {
        *length = stored;
    }
    if (buffer != nullptr && *length > 0) {
        std::memcpy(buffer, data_.data(), *length);
    }
    return BX3_OK;
}

int PropertyBinary::hexToData(const char* pair, unsigned char* byte)
{
    if (pair == nullptr || byte == nullptr) {
        return -1;
    }
    // strtoul's rules on purpose: leading blanks and a sign are skipped and
    // the conversion stops at the first character that is no digit.
    char digits[3] = {pair[0], pair[0] != '\0' ? pair[1] : '\0', '\0'};
    unsigned long value = std::strtoul(digits, nullptr, 16);
    // Two digits reach at most FF, 255. A minus sign wraps around, so "-1" becomes a huge number
    // and fails here.
    if (value > 255) {
        return -1;
    }
    // strtoul also gives 0 when it converts nothing, so only "00" counts as zero: "zz" and "0g"
    // fail.
    if (value == 0 && !(digits[0] == '0' && digits[1] == '0')) {
        return -1;
    }
    *byte = static_cast<unsigned char>(value);
    return 0;
}

void PropertyBinary::dataToHex(unsigned char byte, char* out)
{
    static const char kDigits[] = "0123456789ABCDEF";
    out[0] = kDigits[byte >> 4];
    out[1] = kDigits[byte & 0x0F];
}

Bx3ErrorCodes_t PropertyBinary::readValueFromString(const char* text, unsigned int length)
{
    if (text == nullptr) {
        return BX3_INVALID_VALUE;
    }
    // Every caller passes its buffer size, not the text length: the zero
    // bytes behind the text are no digits.
    size_t digits = strnlen(text, length);
    if (digits % 2 != 0) {
        return BX3_INVALID_VALUE;
    }
    size_t count = digits / 2;
    if (count > kMaxSetLength) {
        return BX3_INTERNAL_ERROR;
    }
    // Decoded into a local block, so a bad pair halfway leaves the stored value unchanged.
    std::vector<unsigned char> data(count);
    for (size_t i = 0; i < count; ++i) {
        if (hexToData(text + 2 * i, &data[i]) != 0) {
            return BX3_INVALID_VALUE;
        }
    }
    return setValue(data.data(), static_cast<unsigned int>(count));
}

unsigned int PropertyBinary::getStoredLength()
{
    // The largest possible room, so getValue reports the full stored length.
    unsigned int length = UINT_MAX;
    if (getValue(nullptr, &length) != BX3_OK) {
        return 0;  // the read of the value itself then gives the failure
    }
    return length;
}

Bx3ErrorCodes_t PropertyBinary::writeValueToString(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size < 2) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(getLock());
    unsigned int length = getStoredLength();
    // Widened before doubling, which could overflow 32 bits. Three bytes need 7 characters,
    // terminator included.
    if (static_cast<unsigned long long>(length) * 2 + 1 > size) {
        buffer[0] = '\0';
        return BX3_INTERNAL_ERROR;
    }
    std::vector<unsigned char> data(length);
    Bx3ErrorCodes_t result = getValue(data.data(), &length);
    for (unsigned int i = 0; i < length; ++i) {
        dataToHex(data[i], buffer + 2 * i);
    }
    buffer[2 * length] = '\0';
    return result;
}

unsigned int PropertyBinary::getValueTextSize()
{
    LockGuard guard(getLock());
    unsigned long long needed = static_cast<unsigned long long>(getStoredLength()) * 2 + 1;
    if (needed < kValueTextSize) {
        return kValueTextSize;
    }
    // writeValueToString refuses a value whose text exceeds this cap.
    return needed > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(needed);
}
