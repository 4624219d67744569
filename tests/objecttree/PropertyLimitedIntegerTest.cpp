/*
 * Checks an integer property with a lower and an upper bound, both of which are allowed values. It
 * starts at the lower bound, and a text or number outside the range is refused without touching
 * the value.
 */
#include "objecttree/PropertyLimitedInteger.h"

#include <gtest/gtest.h>

TEST(PropertyLimitedInteger, StartsAtTheMinimumAndKeepsToTheRange)
{
    struct Case
    {
        const char* text;
        Bx3ErrorCodes_t result;
        int value;
    };
    const Case cases[] = {
        {"0", BX3_OK, 0},
        {"100", BX3_OK, 100},
        {"55", BX3_OK, 55},
        {"101", BX3_INVALID_VALUE, 10},
        {"-1", BX3_INVALID_VALUE, 10},
        {"abc", BX3_INVALID_VALUE, 10},
    };
    for (const Case& c : cases) {
        PropertyLimitedInteger brightness("Brightness", 0, 100);
        EXPECT_EQ(0, brightness.getValue());
        // No accepted case gives 10, so it marks a refused text.
        EXPECT_EQ(BX3_OK, brightness.setValue(10));
        EXPECT_EQ(c.result, brightness.readValueFromString(c.text, 4096)) << c.text;
        EXPECT_EQ(c.value, brightness.getValue()) << c.text;
    }
    PropertyLimitedInteger fan("Fan", 20, 80);
    // A minimum other than zero shows that the starting value comes from the range.
    EXPECT_EQ(20, fan.getValue());
    EXPECT_EQ(20, fan.getMinimum());
    EXPECT_EQ(80, fan.getMaximum());
    EXPECT_EQ(BX3_INVALID_VALUE, fan.setValue(81));
}
