#pragma once

#include "objecttree/Property.h"

// A single-precision number, shown with two decimals.
class PropertyFloat : public Property
{
public:
    explicit PropertyFloat(const char* name);
    ~PropertyFloat() override;

    virtual Bx3ErrorCodes_t getValue(float* value);
    virtual Bx3ErrorCodes_t setValue(float value);
    float getValue();

    Bx3ErrorCodes_t readValueFromString(const char* text, unsigned int length) override;
    Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;

private:
    float value_;
};
