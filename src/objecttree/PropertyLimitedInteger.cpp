/*
 * Adds a range check, both limits included, in front of PropertyInteger's setter. The inherited
 * readValueFromString ends in the virtual setValue, so a SET text meets the same limits.
 */
#include "objecttree/PropertyLimitedInteger.h"

PropertyLimitedInteger::PropertyLimitedInteger(const char* name, int minimum, int maximum)
    : PropertyInteger(name, minimum), minimum_(minimum), maximum_(maximum)
{}

PropertyLimitedInteger::~PropertyLimitedInteger() = default;

Bx3ErrorCodes_t PropertyLimitedInteger::setValue(int value)
{
    if (value < minimum_ || value > maximum_) {
        return BX3_INVALID_VALUE;
    }
    return PropertyInteger::setValue(value);
}
