/*
 * Checks that a bool property takes "true", "false", "1" and "0" in either case of letters,
 * refuses other text without changing its value, and reads back as "true" or "false" whichever
 * form was set. The static parse must give the same verdict as the property.
 */
#include "objecttree/PropertyBool.h"

#include <gtest/gtest.h>

#include <string>

TEST(PropertyBool, AcceptsOnlyTheFourWordsInAnyCase)
{
    struct Case
    {
        const char* text;
        Bx3ErrorCodes_t result;
        bool value;
    };
    const Case cases[] = {
        {"TRUE", BX3_OK, true},
        {"1", BX3_OK, true},
        {"true", BX3_OK, true},
        {"False", BX3_OK, false},
        {"0", BX3_OK, false},
        {"True ", BX3_INVALID_VALUE, true},
        {" true", BX3_INVALID_VALUE, true},
        {"yes", BX3_INVALID_VALUE, true},
        {"01", BX3_INVALID_VALUE, true},
        {"", BX3_INVALID_VALUE, true},
    };
    for (const Case& c : cases) {
        PropertyBool flag("F");
        // Starting from true makes both outcomes visible: "False" and "0" must turn it off, and a
        // refused text must leave it on.
        EXPECT_EQ(BX3_OK, flag.setValue(true));
        EXPECT_EQ(c.result, flag.readValueFromString(c.text, 4096)) << c.text;
        EXPECT_EQ(c.value, flag.getValue()) << c.text;
        bool parsed = !c.value;
        EXPECT_EQ(c.result, PropertyBool::parse(c.text, 4096, parsed)) << c.text;
    }
}

TEST(PropertyBool, ReadsTrueOrFalse)
{
    PropertyBool flag("F");
    std::string text;
    EXPECT_EQ(BX3_OK, flag.getValueText(text));
    EXPECT_EQ("false", text);
    EXPECT_EQ(BX3_OK, flag.readValueFromString("1", 4096));
    EXPECT_EQ(BX3_OK, flag.getValueText(text));
    EXPECT_EQ("true", text);
}
