/*
 * Keeps a text in a zeroed buffer of adjustable size and controls what may be written to it. Typed
 * values are printed by the header's setValue template and handed to storeIfChanged, while a SET
 * text has to pass the subclass's isValid in readValueFromString. Both paths end in store, which
 * replaces the text and requests the update, so the property's lock must be held from the
 * comparison through to the store.
 */
#include "objecttree/PropertyFormattedText.h"

#include "runtime/LockCheck.h"
#include "runtime/TextFunctions.h"

#include <cstring>

PropertyFormattedText::PropertyFormattedText(const char* name, const char* format)
    : Property(name),
      value_(new char[kInitialBufferSize]()),
      format_(strdupUsingNew(format != nullptr ? format : "")),
      size_(kInitialBufferSize)
{}

PropertyFormattedText::~PropertyFormattedText() = default;

void PropertyFormattedText::store(const char* text)
{
    LockCheck::assertHeld(getLock(), "the property's lock");
    // Clearing first and copying at most size_ - 1 characters keeps the last byte zero: with a
    // size of 4, "abcdef" is kept as "abc".
    std::memset(value_.get(), 0, size_);
    std::strncpy(value_.get(), text, size_ - 1);
    requestUpdate();
}

void PropertyFormattedText::storeIfChanged(const char* text)
{
    LockCheck::assertHeld(getLock(), "the property's lock");
    if (std::strcmp(text, value_.get()) != 0) {
        store(text);
    }
}

void PropertyFormattedText::setMaxLength(unsigned int size)
{
    if (size == 0) {
        size = 1;  // room for the terminator at least
    }
    LockGuard guard(getLock());
    std::unique_ptr<char[]> value(new char[size]());
    // The new buffer starts zeroed and the copy stops one short of its end, so a value cut by a
    // smaller size is still terminated.
    std::strncpy(value.get(), value_.get(), size - 1);
    value_ = std::move(value);
    size_ = size;
}

Bx3ErrorCodes_t PropertyFormattedText::readValueFromString(const char* text, unsigned int length)
{
    if (text == nullptr) {
        return BX3_INVALID_VALUE;
    }
    LockGuard guard(getLock());
    // The current text is accepted before isValid is asked, and nothing is announced for it.
    if (std::strcmp(text, value_.get()) == 0) {
        return BX3_OK;
    }
    if (!isValid(text, length)) {
        return BX3_INVALID_VALUE;
    }
    store(text);
    return BX3_OK;
}

Bx3ErrorCodes_t PropertyFormattedText::writeValueToString(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(getLock());
    std::strncpy(buffer, value_.get(), size - 1);
    buffer[size - 1] = '\0';
    return BX3_OK;
}

bool PropertyFormattedText::filterForbiddenCharacters() const
{
    return true;
}

unsigned int PropertyFormattedText::getValueTextSize()
{
    LockGuard guard(getLock());
    return size_ > kValueTextSize ? size_ : kValueTextSize;
}
