/*
 * Checks that a float property takes the number at the start of a text, refuses a text without one
 * and prints two decimals.
 */
#include "objecttree/PropertyFloat.h"

#include <gtest/gtest.h>

#include <string>

TEST(PropertyFloat, ReadsWithTwoDecimals)
{
    struct Case
    {
        const char* text;
        Bx3ErrorCodes_t result;
        const char* shown;
    };
    // In " -1.005e1xyz" the blank is skipped, the exponent gives -10.05 and "xyz" is ignored.
    const Case cases[] = {
        {"2.5", BX3_OK, "2.50"},          {" -1.005e1xyz", BX3_OK, "-10.05"}, {"3", BX3_OK, "3.00"},
        {"x", BX3_INVALID_VALUE, "0.00"}, {"", BX3_INVALID_VALUE, "0.00"},
    };
    for (const Case& c : cases) {
        PropertyFloat number("F");
        EXPECT_EQ(c.result, number.readValueFromString(c.text, 4096)) << c.text;
        std::string text;
        EXPECT_EQ(BX3_OK, number.getValueText(text));
        EXPECT_EQ(c.shown, text) << c.text;
    }
    PropertyFloat number("F");
    // Zero is already the starting value.
    EXPECT_EQ(BX3_OK, number.setValue(0.0f));
    EXPECT_FALSE(number.hasChanged());
}
