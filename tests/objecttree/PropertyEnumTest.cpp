/*
 * Exercises a property that maps texts to numbers through a table passed in with its length. A
 * choice can be made by text, without regard to case, or by number, and a refused one leaves the
 * earlier choice standing. parseValue() does the same lookup by text but only returns the number.
 */
#include "TreeTexts.h"
#include "objecttree/PropertyEnum.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tree_test::textOf;

// The numbers are not positions: "Standby" sits at index 2 but has the value 7.
const PropertyEnum::EnumItem kSwitch[] = {{0, "Off"}, {1, "On"}, {7, "Standby"}, {8, "on"}};

}  // namespace

TEST(PropertyEnum, StartsAtTheFirstItem)
{
    PropertyEnum mode("Mode", kSwitch, 4);
    EXPECT_EQ("Off", textOf(mode));
    EXPECT_EQ(0u, mode.getEnumValue());
    // "Standby" is the longest text with 7 characters, the terminator not counted.
    EXPECT_EQ(7u, PropertyEnum::getMaxEnumTextLength(kSwitch, 4));
    EXPECT_EQ(0u, PropertyEnum::getMaxEnumTextLength(kSwitch, 0));
}

TEST(PropertyEnum, SetMatchesWithoutCaseAndStoresTheTablesText)
{
    struct Case
    {
        const char* text;
        Bx3ErrorCodes_t result;
        unsigned int value;
        const char* shown;
    };
    const Case cases[] = {
        {"on", BX3_OK, 1, "On"},  // the first match wins over {8, "on"}
        {"STANDBY", BX3_OK, 7, "Standby"},
        {"2", BX3_INVALID_VALUE, 0, "Off"},
        {"", BX3_INVALID_VALUE, 0, "Off"},
        {"O", BX3_INVALID_VALUE, 0, "Off"},
        {"Onn", BX3_INVALID_VALUE, 0, "Off"},
    };
    for (const Case& c : cases) {
        PropertyEnum mode("Mode", kSwitch, 4);
        EXPECT_EQ(c.result, mode.readValueFromString(c.text, 4096)) << c.text;
        EXPECT_EQ(c.value, mode.getEnumValue()) << c.text;
        EXPECT_EQ(c.shown, textOf(mode)) << c.text;
    }
}

TEST(PropertyEnum, AnEqualNameDoesNotAnnounce)
{
    PropertyEnum mode("Mode", kSwitch, 4);
    EXPECT_EQ(BX3_OK, mode.setValue("On"));
    // Asking clears the flag, so the later check sees only the second set.
    mode.hasChanged();
    EXPECT_EQ(BX3_OK, mode.setValue("ON"));
    EXPECT_FALSE(mode.hasChanged());
}

TEST(PropertyEnum, ByValue)
{
    PropertyEnum mode("Mode", kSwitch, 4);
    EXPECT_EQ(BX3_OK, mode.setEnumValue(7));
    EXPECT_EQ("Standby", textOf(mode));
    EXPECT_EQ(BX3_INVALID_VALUE, mode.setEnumValue(3));
    EXPECT_EQ(7u, mode.getEnumValue());
    EXPECT_EQ(1u, mode.parseValue("oN", 99));
    // The second argument is the fallback for a text that matches no item.
    EXPECT_EQ(99u, mode.parseValue("nope", 99));
    EXPECT_EQ(7u, mode.getEnumValue());  // parsing changes nothing
}
