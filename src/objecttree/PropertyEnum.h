#pragma once

#include "objecttree/PropertyText.h"

// A text restricted to a table of named values. SET matches the names
// without regard to case and stores the name as the table writes it.
class PropertyEnum : public PropertyText
{
public:
    struct EnumItem
    {
        unsigned int value;
        const char* text;
    };

    // The table is not copied and must outlive the property; its first
    // item is the initial value.
    PropertyEnum(const char* name, const EnumItem* items, unsigned int count);
    ~PropertyEnum() override;

    // 4 when no item has the name. The first match in table order wins.
    [[nodiscard]] Bx3ErrorCodes_t setValue(const char* text) override;
    [[nodiscard]] Bx3ErrorCodes_t setEnumValue(unsigned int value);
    unsigned int getEnumValue() const;
    // The value of the item named text, or defaultValue; changes nothing.
    unsigned int parseValue(const char* text, unsigned int defaultValue) const;

    static unsigned int getMaxEnumTextLength(const EnumItem* items, unsigned int count);

private:
    const EnumItem* findByText(const char* text) const;
    const EnumItem* findByValue(unsigned int value) const;
    [[nodiscard]] Bx3ErrorCodes_t select(const EnumItem& item);

    const EnumItem* items_;
    unsigned int count_;
    unsigned int value_;
};
