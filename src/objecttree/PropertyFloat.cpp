/*
 * Keeps one float and converts it to and from text with two decimals. Both conversions use the
 * virtual setValue and getValue under the property lock, so a subclass's overrides take part.
 */
#include "objecttree/PropertyFloat.h"

#include "runtime/LockGuard.h"

#include <cstdio>
#include <cstdlib>

PropertyFloat::PropertyFloat(const char* name) : Property(name), value_(0.0f) {}

PropertyFloat::~PropertyFloat() = default;

Bx3ErrorCodes_t PropertyFloat::getValue(float* value)
{
    return copyValue(value_, value);
}

float PropertyFloat::getValue()
{
    float value = 0.0f;
    // A subclass's getter that fails leaves the default, this getter's answer.
    (void)getValue(&value);
    return value;
}

Bx3ErrorCodes_t PropertyFloat::setValue(float value)
{
    return changeValue(value_, value);
}

Bx3ErrorCodes_t PropertyFloat::readValueFromString(const char* text, unsigned int)
{
    if (text == nullptr) {
        return BX3_INVALID_VALUE;
    }
    // strtof reads what "%f" reads, without its undefined overflow.
    char* end = nullptr;
    float value = std::strtof(text, &end);
    // Nothing was read as a number. Text after a number is ignored: "1.5x" gives 1.5, "x" is
    // refused.
    if (end == text) {
        return BX3_INVALID_VALUE;
    }
    LockGuard guard(getLock());
    return setValue(value);
}

Bx3ErrorCodes_t PropertyFloat::writeValueToString(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(getLock());
    float value = 0.0f;
    Bx3ErrorCodes_t result = getValue(&value);
    // The text is rounded, so 1.239 is written as "1.24" and reads back as that. A short buffer
    // cuts it, still terminated.
    std::snprintf(buffer, size, "%.2f", static_cast<double>(value));
    return result;
}
