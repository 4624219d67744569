#pragma once

#include "objecttree/Property.h"

// A signed 32-bit integer, shown in decimal or as "0x" and eight upper-case
// hexadecimal digits.
class PropertyInteger : public Property
{
public:
    PropertyInteger(const char* name, int initial);
    ~PropertyInteger() override;

    [[nodiscard]] virtual Bx3ErrorCodes_t getValue(int* value);
    [[nodiscard]] virtual Bx3ErrorCodes_t setValue(int value);
    int getValue();

    void setHexadecimal(bool hexadecimal);

    // Decimal: leading blanks and a sign, then digits; whatever follows is
    // ignored. Hexadecimal: "0x" and up to eight digits. 4 when no number
    // is there or it does not fit 32 bits.
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;

private:
    int value_;
    bool hexadecimal_;
};
