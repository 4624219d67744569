#pragma once

#include "objecttree/PropertyInteger.h"

// An integer within [minimum, maximum]; starts at the minimum.
class PropertyLimitedInteger : public PropertyInteger
{
public:
    PropertyLimitedInteger(const char* name, int minimum, int maximum);
    ~PropertyLimitedInteger() override;

    // 4 outside the range; the value stays.
    [[nodiscard]] Bx3ErrorCodes_t setValue(int value) override;

    int getMinimum() const { return minimum_; }
    int getMaximum() const { return maximum_; }

private:
    int minimum_;
    int maximum_;
};
