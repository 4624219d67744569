/*
 * Holds a text in a buffer of maximum length plus one characters, cutting longer input. The string
 * functions forward to the virtual setValue and getValue, so a subclass that overrides those
 * changes GET and SET as well. setValue compares, stores through storeText and commits under one
 * lock, and the buffer and capacity_ are replaced together under that same lock.
 */
#include "objecttree/PropertyText.h"

#include "runtime/LockCheck.h"
#include "runtime/LockGuard.h"

#include <cstring>

PropertyText::PropertyText(const char* name, const char* initial, unsigned int maxLength)
    : Property(name), text_(new char[maxLength + 1]()), capacity_(maxLength + 1)
{
    // The buffer was zeroed when allocated and its last character is never written here, so a cut
    // initial text is terminated; a null one leaves the value empty.
    if (initial != nullptr) {
        std::strncpy(text_.get(), initial, maxLength);
    }
}

PropertyText::~PropertyText() = default;

void PropertyText::storeText(const char* text)
{
    LockCheck::assertHeld(getLock(), "the property's lock");
    // strncpy adds no terminator to a text that fills its limit, so the last character has to be
    // zero beforehand.
    std::memset(text_.get(), 0, capacity_);
    std::strncpy(text_.get(), text, capacity_ - 1);
}

Bx3ErrorCodes_t PropertyText::setValue(const char* text)
{
    if (text == nullptr) {
        text = "";
    }
    // Held over both the comparison and the store, so no other writer can change the text in
    // between. With a maximum length of 0 nothing is compared, and every write counts as
    // unchanged.
    LockGuard guard(getLock());
    // Compared as it would be stored: an over-long text equal to the value
    // within the property's length changes nothing and announces nothing.
    if (std::strncmp(text_.get(), text, capacity_ - 1) == 0) {
        return BX3_OK;
    }
    storeText(text);
    return commitChange();
}

Bx3ErrorCodes_t PropertyText::getValue(char* buffer, unsigned int size)
{
    if (buffer == nullptr || size == 0) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(getLock());
    std::strncpy(buffer, text_.get(), size - 1);
    buffer[size - 1] = '\0';
    return BX3_OK;
}

void PropertyText::setMaxLength(unsigned int maxLength)
{
    LockGuard guard(getLock());
    std::unique_ptr<char[]> text(new char[maxLength + 1]());
    // Shortening cuts the value for good: "abcdef" limited to 3 becomes "abc", and raising the
    // limit later does not bring the rest back.
    std::strncpy(text.get(), text_.get(), maxLength);
    text_ = std::move(text);
    capacity_ = maxLength + 1;
}

unsigned int PropertyText::getMaxLength() const
{
    LockGuard guard(getLock());
    return capacity_ - 1;
}

Bx3ErrorCodes_t PropertyText::readValueFromString(const char* text, unsigned int)
{
    return setValue(text);
}

Bx3ErrorCodes_t PropertyText::writeValueToString(char* buffer, unsigned int size)
{
    return getValue(buffer, size);
}

bool PropertyText::filterForbiddenCharacters() const
{
    return true;
}

unsigned int PropertyText::getValueTextSize()
{
    // Never below the default: subclasses that compute their text in
    // getValue may show more than is stored here.
    LockGuard guard(getLock());
    unsigned int stored = static_cast<unsigned int>(std::strlen(text_.get())) + 1;
    return stored > kValueTextSize ? stored : kValueTextSize;
}
