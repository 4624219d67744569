/*
 * Replaces PropertyText's setter with one that skips the comparison, so storing the same text
 * twice commits twice. A SET comes here too, through the virtual call in readValueFromString.
 */
#include "objecttree/PropertyStream.h"

#include "runtime/LockGuard.h"

PropertyStream::PropertyStream(const char* name, const char* initial, unsigned int maxLength)
    : PropertyText(name, initial, maxLength)
{}

PropertyStream::~PropertyStream() = default;

Bx3ErrorCodes_t PropertyStream::setValue(const char* text)
{
    LockGuard guard(getLock());
    storeText(text != nullptr ? text : "");
    return commitChange();
}
