#include "boards/MountedNode.h"

#include "runtime/LockGuard.h"

#include <algorithm>
#include <cstring>
#include <vector>

using MountedProperty = MountedNode::MountedProperty;

MountedProperty::MountedProperty(const char* name, std::shared_ptr<MountedSubNode> owner)
    : Property(name), owner_(std::move(owner))
{
    setParent(owner_.get());
}

MountedProperty::~MountedProperty()
{
    owner_->forgetProperty(getName());
}

void MountedProperty::setReadOnly(bool readOnly)
{
    LockGuard guard(getLock());
    if (readOnlyLatched_) {
        return;
    }
    readOnlyLatched_ = true;
    Property::setReadOnly(readOnly);
}

const char* MountedProperty::getManual() const
{
    // After an error the last manual fetched stays.
    String manual;
    const bool fetched = owner_->getManual(MANUAL_PROPERTY, getName(), manual) == BX3_OK;
    LockGuard guard(getLock());
    if (fetched) {
        manual_ = manual;
    }
    return manual_.data();
}

// The parent's client has had its answer: the open or close is counted
// whatever the board says here.
void MountedProperty::handleParentOpened()
{
    (void)owner_->openNode();
}

void MountedProperty::handleParentClosed()
{
    (void)owner_->closeNode();
    LockGuard guard(getLock());
    cached_.reset();
}

Bx3ErrorCodes_t MountedProperty::readValueFromString(const char* text, unsigned int length)
{
    if (text == nullptr) {
        return BX3_INVALID_VALUE;
    }
    const std::size_t used = strnlen(text, length);
    // Room for the board's echo as well.
    std::vector<char> value(std::max<std::size_t>(used + 1, Bx3Node::kEchoSize), '\0');
    std::memcpy(value.data(), text, used);
    return owner_->setPropertyValue(getName(), value.data(),
                                    static_cast<unsigned int>(value.size()));
}

void MountedProperty::adoptReadOnly(bool readOnly)
{
    LockGuard guard(getLock());
    readOnlyLatched_ = true;
    Property::setReadOnly(readOnly);
}

bool MountedProperty::cachedValue(std::string& text, bool forNotice) const
{
    LockGuard guard(getLock());
    // A change line leaves the flag unknown: a GET then asks the board,
    // which tells both, rather than answer "pw" for what may be read-only.
    if (!cached_ || (!forNotice && !readOnlyLatched_)) {
        return false;
    }
    text = *cached_;
    return true;
}

Bx3ErrorCodes_t MountedProperty::writeValueToString(char* buffer, unsigned int size)
{
    std::string text;
    if (!cachedValue(text, false)) {
        return owner_->getPropertyValue(this, buffer, size);
    }
    if (buffer != nullptr && size != 0) {
        std::strncpy(buffer, text.c_str(), size - 1);
        buffer[size - 1] = '\0';
    }
    return BX3_OK;
}

Bx3ErrorCodes_t MountedProperty::getValueText(std::string& text)
{
    if (cachedValue(text, false)) {
        return BX3_OK;
    }
    return owner_->getPropertyValueText(this, text);
}

Bx3ErrorCodes_t MountedProperty::getNoticeValueText(std::string& text)
{
    if (cachedValue(text, true)) {
        return BX3_OK;
    }
    return owner_->getPropertyValueText(this, text);
}

void MountedProperty::setValueNoUpdate(const char* value)
{
    LockGuard guard(getLock());
    cached_ = std::make_unique<std::string>(value != nullptr ? value : "");
}

void MountedProperty::setValueUpdate(const char* value)
{
    // The lock spans the announcement: changes go out in their order.
    LockGuard guard(getLock());
    setValueNoUpdate(value);
    requestUpdate();
}
