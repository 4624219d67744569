#include "objecttree/PropertyInteger.h"

#include "runtime/LockGuard.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

PropertyInteger::PropertyInteger(const char* name, int initial)
    : Property(name), value_(initial), hexadecimal_(false)
{}

PropertyInteger::~PropertyInteger() = default;

Bx3ErrorCodes_t PropertyInteger::getValue(int* value)
{
    return copyValue(value_, value);
}

int PropertyInteger::getValue()
{
    int value = 0;
    // A subclass's getter that fails leaves the default, this getter's answer.
    (void)getValue(&value);
    return value;
}

Bx3ErrorCodes_t PropertyInteger::setValue(int value)
{
    return changeValue(value_, value);
}

void PropertyInteger::setHexadecimal(bool hexadecimal)
{
    LockGuard guard(getLock());
    hexadecimal_ = hexadecimal;
}

Bx3ErrorCodes_t PropertyInteger::readValueFromString(const char* text, unsigned int)
{
    if (text == nullptr) {
        return BX3_INVALID_VALUE;
    }
    LockGuard guard(getLock());
    int value = 0;
    if (hexadecimal_) {
        // At most eight digits, so the number always fits.
        unsigned int bits = 0;
        if (std::sscanf(text, "0x%8X", &bits) != 1) {
            return BX3_INVALID_VALUE;
        }
        value = static_cast<int>(bits);
    } else {
        // strtoll instead of "%d": an out-of-range number is refused instead of
        // being undefined.
        char* end = nullptr;
        errno = 0;
        long long number = std::strtoll(text, &end, 10);
        if (end == text || errno == ERANGE || number < INT_MIN || number > INT_MAX) {
            return BX3_INVALID_VALUE;
        }
        value = static_cast<int>(number);
    }
    return setValue(value);
}

Bx3ErrorCodes_t PropertyInteger::writeValueToString(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(getLock());
    int value = 0;
    Bx3ErrorCodes_t result = getValue(&value);
    if (hexadecimal_) {
        std::snprintf(buffer, size, "0x%08X", static_cast<unsigned int>(value));
    } else {
        // What "%d" prints, without the formatter: every GET of a number
        // comes here. Cut to the buffer as snprintf would.
        char digits[16];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
        const std::size_t length = std::min(static_cast<std::size_t>(written.ptr - digits),
                                            static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, digits, length);
        buffer[length] = '\0';
    }
    return result;
}
