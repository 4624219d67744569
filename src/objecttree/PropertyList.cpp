/*
 * Holds a list of short texts as equal-sized records in one character vector and shows them as a
 * single separated text. Single items are changed with setItem, which commits at once or, between
 * startMultipleSetItem and finishMultipleSetItem, only marks the change. A SET replaces the whole
 * list after it has been parsed into separate records. The vector's length must stay itemCount_
 * times recordSize(), so both change together under the lock.
 */
#include "objecttree/PropertyList.h"

#include "runtime/LockGuard.h"

#include <cstring>

// Must stay the same character as kListSeparator, which the functions below write and search for.
const char* const PropertyList::separator = ";";

namespace {
constexpr char kListSeparator = ';';
}

// Each record has one character more than the width for its terminator: 3 items of width 4 take 15
// zeroed characters and show as ";;;".
PropertyList::PropertyList(const char* name, unsigned int itemCount, unsigned char width)
    : Property(name),
      items_(static_cast<size_t>(itemCount) * (width + 1u), '\0'),
      itemCount_(itemCount),
      width_(width),
      countChangeAllowed_(false),
      multipleSetActive_(false),
      multipleSetPending_(false)
{}

PropertyList::~PropertyList() = default;

int PropertyList::setItem(unsigned int index, const char* text)
{
    if (text == nullptr) {
        return -1;
    }
    LockGuard guard(getLock());
    if (index >= itemCount_ || std::strlen(text) > width_) {
        return -1;
    }
    char* stored = item(index);
    if (std::strcmp(stored, text) == 0) {
        return 0;
    }
    // The copy below leaves out the terminator, so the cleared record supplies it; without this,
    // "A" written over "XYZ" would read as "AYZ".
    std::memset(stored, 0, recordSize());
    std::memcpy(stored, text, std::strlen(text));
    // The item is already stored and visible to getItem here; only the announcement waits for
    // finishMultipleSetItem.
    if (multipleSetActive_) {
        multipleSetPending_ = true;
        return 0;
    }
    return commitChange() == BX3_OK ? 0 : -1;
}

int PropertyList::getItem(unsigned int index, char* buffer, unsigned int size)
{
    LockGuard guard(getLock());
    if (buffer == nullptr || index >= itemCount_ || size < recordSize()) {
        return -1;
    }
    std::memcpy(buffer, item(index), width_);
    buffer[width_] = '\0';
    return 0;
}

void PropertyList::setItemCount(unsigned int count)
{
    LockGuard guard(getLock());
    items_.assign(static_cast<size_t>(count) * recordSize(), '\0');
    itemCount_ = count;
}

unsigned int PropertyList::getItemCount() const
{
    LockGuard guard(getLock());
    return itemCount_;
}

void PropertyList::setItemCountChange(bool allowed)
{
    LockGuard guard(getLock());
    countChangeAllowed_ = allowed;
}

void PropertyList::startMultipleSetItem()
{
    LockGuard guard(getLock());
    multipleSetActive_ = true;
}

void PropertyList::finishMultipleSetItem()
{
    LockGuard guard(getLock());
    multipleSetActive_ = false;
    // Starts do not nest: the first finish ends the batch, and it announces only if an item really
    // changed.
    if (multipleSetPending_) {
        multipleSetPending_ = false;
        requestUpdate();
    }
}

std::vector<char> PropertyList::buildText() const
{
    std::vector<char> text;
    // An item gives at most its width plus one separator, which is exactly a record, so this bound
    // holds the whole text and its terminator: 2 items of width 3 need at most 9 characters.
    text.reserve(items_.size() + 1);
    for (unsigned int i = 0; i < itemCount_; ++i) {
        const char* stored = &items_[i * recordSize()];
        text.insert(text.end(), stored, stored + strnlen(stored, width_));
        text.push_back(kListSeparator);
    }
    text.push_back('\0');
    return text;
}

Bx3ErrorCodes_t PropertyList::writeValueToString(char* buffer, unsigned int size)
{
    if (buffer == nullptr) {
        return BX3_INVALID_VALUE;
    }
    LockGuard guard(getLock());
    std::vector<char> text = buildText();
    if (text.size() > size) {
        // A cut list would read back as a different list (or none).
        if (size > 0) {
            buffer[0] = '\0';
        }
        return BX3_INTERNAL_ERROR;
    }
    std::memset(buffer, 0, size);
    std::memcpy(buffer, text.data(), text.size());
    return BX3_OK;
}

unsigned int PropertyList::getValueTextSize()
{
    LockGuard guard(getLock());
    // Measured from the real text because writeValueToString refuses a buffer that is too small
    // instead of cutting the list.
    unsigned int needed = static_cast<unsigned int>(buildText().size());
    return needed > kValueTextSize ? needed : kValueTextSize;
}

Bx3ErrorCodes_t PropertyList::readValueFromString(const char* text, unsigned int)
{
    if (text == nullptr) {
        return BX3_INVALID_VALUE;
    }
    LockGuard guard(getLock());
    size_t length = std::strlen(text);
    // With a separator required at the end, the loop below leaves no unread remainder. An empty
    // text passes and means zero items.
    if (length > 0 && text[length - 1] != kListSeparator) {
        return BX3_INVALID_VALUE;
    }
    std::vector<char> current = buildText();
    if (std::strcmp(current.data(), text) == 0) {
        return BX3_OK;
    }

    // Each item is the text before the next ";", empty ones included.
    std::vector<char> records;
    unsigned int count = 0;
    const char* position = text;
    const char* found;
    // "A;;BC;" gives the records "A", "" and "BC"; after the last separator, position is at the
    // terminator and the search ends.
    while ((found = std::strchr(position, kListSeparator)) != nullptr) {
        size_t itemLength = static_cast<size_t>(found - position);
        if (itemLength > width_) {
            return BX3_INVALID_VALUE;
        }
        size_t offset = records.size();
        records.resize(offset + recordSize(), '\0');
        std::memcpy(&records[offset], position, itemLength);
        ++count;
        position = found + 1;
    }

    if (count != itemCount_) {
        if (!countChangeAllowed_) {
            return BX3_INVALID_VALUE;
        }
        itemCount_ = count;
    }
    // The records replace the old ones only after the width and count checks, so a refused text
    // leaves the list as it was.
    items_ = std::move(records);
    return commitChange();
}
