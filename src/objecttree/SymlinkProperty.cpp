/*
 * Passes property operations to a target it co-owns, so value, flags and manual have a single
 * source. Construction registers the mirror with the target and destruction removes it, which is
 * how the target can reach its mirrors. Without a target the mirror is read-only, and access to
 * the value yields BX3_NOT_EXISTS.
 */
#include "objecttree/SymlinkProperty.h"

#include <utility>

SymlinkProperty::SymlinkProperty(const char* name, std::shared_ptr<Property> target)
    : Property(name), target_(std::move(target))
{
    if (target_) {
        target_->addSymlink(this);
    }
}

SymlinkProperty::~SymlinkProperty()
{
    // The target knows this mirror by plain pointer and may outlive it, so the entry must go
    // first.
    if (target_) {
        target_->removeSymlink(this);
    }
}

bool SymlinkProperty::isReadOnly() const
{
    return target_ ? target_->isReadOnly() : true;
}

const char* SymlinkProperty::getManual() const
{
    return target_ ? target_->getManual() : "";
}

void SymlinkProperty::handleParentOpened()
{
    // Opening and closing of the mirror's parent reach the target as if its own parent had been
    // opened or closed.
    if (target_) {
        target_->handleParentOpened();
    }
}

void SymlinkProperty::handleParentClosed()
{
    if (target_) {
        target_->handleParentClosed();
    }
}

Bx3ErrorCodes_t SymlinkProperty::readValueFromString(const char* text, unsigned int length)
{
    return target_ ? target_->readValueFromString(text, length) : BX3_NOT_EXISTS;
}

Bx3ErrorCodes_t SymlinkProperty::writeValueToString(char* buffer, unsigned int size)
{
    return target_ ? target_->writeValueToString(buffer, size) : BX3_NOT_EXISTS;
}

bool SymlinkProperty::filterForbiddenCharacters() const
{
    return target_ ? target_->filterForbiddenCharacters() : false;
}

unsigned int SymlinkProperty::getValueTextSize()
{
    return target_ ? target_->getValueTextSize() : 1;
}

Bx3ErrorCodes_t SymlinkProperty::getValueText(std::string& text)
{
    // The target's own form holds the target's lock across sizing and writing.
    if (!target_) {
        // Cleared so that a caller reusing the string does not take old content for the value.
        text.clear();
        return BX3_NOT_EXISTS;
    }
    return target_->getValueText(text);
}

Bx3ErrorCodes_t SymlinkProperty::getNoticeValueText(std::string& text)
{
    if (!target_) {
        text.clear();
        return BX3_NOT_EXISTS;
    }
    return target_->getNoticeValueText(text);
}
