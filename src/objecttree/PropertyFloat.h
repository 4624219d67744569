/*
 * Declares a property that holds one float, reached by typed callers through the virtual getValue
 * and setValue pair and by text callers through the two overridden string functions.
 */
#pragma once

#include "objecttree/Property.h"

// A single-precision number, shown with two decimals.
class PropertyFloat : public Property
{
public:
    explicit PropertyFloat(const char* name);
    ~PropertyFloat() override;

    [[nodiscard]] virtual Bx3ErrorCodes_t getValue(float* value);
    [[nodiscard]] virtual Bx3ErrorCodes_t setValue(float value);
    // A subclass that overrides only the pointer form hides this overload for callers using the
    // subclass type, unless it adds a using declaration.
    float getValue();

    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;

private:
    float value_;
};
