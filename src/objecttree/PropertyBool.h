#pragma once

#include "objecttree/Property.h"

// A flag, shown as "true" or "false".
class PropertyBool : public Property
{
public:
    explicit PropertyBool(const char* name);
    ~PropertyBool() override;

    [[nodiscard]] virtual Bx3ErrorCodes_t getValue(bool* value);
    [[nodiscard]] virtual Bx3ErrorCodes_t setValue(bool value);
    bool getValue();

    // The whole text, in any case: "true" or "1", "false" or "0"; anything
    // else (blanks included) is 4.
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;

    [[nodiscard]] static Bx3ErrorCodes_t parse(const char* text, unsigned int length, bool& value);

private:
    bool value_;
};
