/*
 * Keeps one flag and converts it to and from text. A text goes through parse and then the virtual
 * setValue, so a subclass that overrides the setter also sees values that arrive as text; writing
 * asks the virtual getValue in the same way. Both conversions hold the property lock throughout.
 */
#include "objecttree/PropertyBool.h"

#include "runtime/LockGuard.h"

#include <strings.h>
#include <cstring>

PropertyBool::PropertyBool(const char* name) : Property(name), value_(false) {}

PropertyBool::~PropertyBool() = default;

Bx3ErrorCodes_t PropertyBool::getValue(bool* value)
{
    return copyValue(value_, value);
}

bool PropertyBool::getValue()
{
    bool value = false;
    // A subclass's getter that fails leaves the default, this getter's answer.
    (void)getValue(&value);
    return value;
}

Bx3ErrorCodes_t PropertyBool::setValue(bool value)
{
    return changeValue(value_, value);
}

Bx3ErrorCodes_t PropertyBool::parse(const char* text, unsigned int, bool& value)
{
    if (text == nullptr) {
        return BX3_INVALID_VALUE;
    }
    if (strcasecmp(text, "true") == 0 || std::strcmp(text, "1") == 0) {
        value = true;
        return BX3_OK;
    }
    if (strcasecmp(text, "false") == 0 || std::strcmp(text, "0") == 0) {
        value = false;
        return BX3_OK;
    }
    // The caller's value is left untouched on a refusal.
    return BX3_INVALID_VALUE;
}

Bx3ErrorCodes_t PropertyBool::readValueFromString(const char* text, unsigned int length)
{
    LockGuard guard(getLock());
    bool value = false;
    Bx3ErrorCodes_t result = parse(text, length, value);
    if (result != BX3_OK) {
        return result;
    }
    return setValue(value);
}

Bx3ErrorCodes_t PropertyBool::writeValueToString(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(getLock());
    bool value = false;
    Bx3ErrorCodes_t result = getValue(&value);
    // The text is written even when the getter reports an error. A short buffer cuts it: size 3
    // gives "tr".
    std::strncpy(buffer, value ? "true" : "false", size - 1);
    buffer[size - 1] = '\0';
    return result;
}
