/*
 * Ties a number and a text together through a table of items. Both setters look up an item first
 * and refuse when there is none, so a failed lookup changes nothing; a match goes through select,
 * which stores the number here and the table's spelling in the PropertyText base. The lookups read
 * only the table, so they take no lock.
 */
#include "objecttree/PropertyEnum.h"

#include "runtime/LockGuard.h"
#include "runtime/TextFunctions.h"

#include <cstring>

namespace {
const char* firstText(const PropertyEnum::EnumItem* items, unsigned int count)
{
    return items != nullptr && count > 0 ? items[0].text : "";
}
}  // namespace

// The base is built before the members, so its arguments use the parameters. A null table gives
// count_ 0 whatever count says, which keeps the lookup loops from touching items_.
PropertyEnum::PropertyEnum(const char* name, const EnumItem* items, unsigned int count)
    : PropertyText(name, firstText(items, count), getMaxEnumTextLength(items, count)),
      items_(items),
      count_(items != nullptr ? count : 0),
      value_(items != nullptr && count > 0 ? items[0].value : 0)
{}

PropertyEnum::~PropertyEnum() = default;

unsigned int PropertyEnum::getMaxEnumTextLength(const EnumItem* items, unsigned int count)
{
    unsigned int longest = 0;
    for (unsigned int i = 0; items != nullptr && i < count; ++i) {
        // The terminator is not counted: "off" and "auto" give 4.
        unsigned int length =
            items[i].text != nullptr ? static_cast<unsigned int>(std::strlen(items[i].text)) : 0;
        if (length > longest) {
            longest = length;
        }
    }
    return longest;
}

const PropertyEnum::EnumItem* PropertyEnum::findByText(const char* text) const
{
    if (text == nullptr) {
        return nullptr;
    }
    for (unsigned int i = 0; i < count_; ++i) {
        if (items_[i].text != nullptr && stricmp(items_[i].text, text) == 0) {
            return &items_[i];
        }
    }
    return nullptr;
}

const PropertyEnum::EnumItem* PropertyEnum::findByValue(unsigned int value) const
{
    for (unsigned int i = 0; i < count_; ++i) {
        if (items_[i].value == value) {
            return &items_[i];
        }
    }
    return nullptr;
}

Bx3ErrorCodes_t PropertyEnum::select(const EnumItem& item)
{
    // Number and text change under one lock, so getEnumValue on another thread waits until both
    // are done.
    LockGuard guard(getLock());
    value_ = item.value;
    // The qualified call matters: the virtual setValue would look the text up and come back here
    // without end.
    return PropertyText::setValue(item.text != nullptr ? item.text : "");
}

Bx3ErrorCodes_t PropertyEnum::setValue(const char* text)
{
    const EnumItem* item = findByText(text);
    if (item == nullptr) {
        return BX3_INVALID_VALUE;
    }
    return select(*item);
}

Bx3ErrorCodes_t PropertyEnum::setEnumValue(unsigned int value)
{
    const EnumItem* item = findByValue(value);
    if (item == nullptr) {
        return BX3_INVALID_VALUE;
    }
    return select(*item);
}

unsigned int PropertyEnum::getEnumValue() const
{
    LockGuard guard(getLock());
    return value_;
}

unsigned int PropertyEnum::parseValue(const char* text, unsigned int defaultValue) const
{
    const EnumItem* item = findByText(text);
    return item != nullptr ? item->value : defaultValue;
}
