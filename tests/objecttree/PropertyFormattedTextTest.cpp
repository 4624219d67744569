/*
 * Checks text properties whose value is printed and scanned with a printf-style format, while text
 * coming in must first pass the subclass's isValid(). The small subclasses below supply the format
 * and the rule, two of them through validateByRegex(). That helper keeps its compiled pattern in
 * the object, so the order in which patterns are tried matters in the last test.
 */
#include "TreeTexts.h"
#include "objecttree/PropertyFormattedText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using tree_test::textOf;

// Port names: "<digit 0-8>;<name>", or empty.
class PortName : public PropertyFormattedText
{
public:
    PortName() : PropertyFormattedText("Name", "%s;%s") {}
    bool isValid(const char* text, unsigned int) override
    {
        // The group is optional, which lets the empty text pass; "9;Camera" fails on the digit and
        // "Camera" on the missing prefix.
        return validateByRegex(text, "^([0-8];.*)?$");
    }
};

class Pair : public PropertyFormattedText
{
public:
    Pair() : PropertyFormattedText("N", "%d-%d") {}
    bool isValid(const char*, unsigned int) override { return true; }
};

class BrokenPattern : public PropertyFormattedText
{
public:
    BrokenPattern() : PropertyFormattedText("Broken", "%s") {}
    bool isValid(const char* text, unsigned int) override
    {
        return validateByRegex(text, pattern.c_str());
    }
    // An unclosed group does not compile; the test swaps the pattern while the object lives.
    std::string pattern = "(";
};

}  // namespace

TEST(PropertyFormattedText, PrintsAndScansWithItsFormat)
{
    PortName name;
    EXPECT_EQ(BX3_OK, name.setValue("1", "Name"));
    EXPECT_EQ("1;Name", textOf(name));
    EXPECT_TRUE(name.hasChanged());
    EXPECT_EQ(BX3_OK, name.setValue("1", "Name"));
    EXPECT_FALSE(name.hasChanged());

    Pair numbered;
    EXPECT_EQ(BX3_OK, numbered.setValue(3, 4));
    int a = 0;
    int b = 0;
    // The result is the number of fields scanned, as with sscanf: "3-4" fills both integers.
    EXPECT_EQ(2, numbered.getValue(&a, &b));
    EXPECT_EQ(3, a);
    EXPECT_EQ(4, b);
    EXPECT_TRUE(numbered.filterForbiddenCharacters());
}

TEST(PropertyFormattedText, SetMustPassTheValidator)
{
    struct Case
    {
        const char* text;
        Bx3ErrorCodes_t result;
        const char* shown;
    };
    const Case cases[] = {
        {"2;Camera", BX3_OK, "2;Camera"},
        {"", BX3_OK, ""},
        {"9;Camera", BX3_INVALID_VALUE, "0;Init"},
        {"Camera", BX3_INVALID_VALUE, "0;Init"},
        {"0;Init", BX3_OK, "0;Init"},
    };
    for (const Case& c : cases) {
        PortName name;
        // Starting from "0;Init" shows that a refused text leaves the old value in place.
        EXPECT_EQ(BX3_OK, name.setValue("0", "Init"));
        EXPECT_EQ(c.result, name.readValueFromString(c.text, 4096)) << c.text;
        EXPECT_EQ(c.shown, textOf(name)) << c.text;
    }
}

TEST(PropertyFormattedText, ValuesAreCutToTheBuffer)
{
    PortName name;
    std::string longName = "3;" + std::string(100, 'n');
    EXPECT_EQ(BX3_OK, name.readValueFromString(longName.c_str(), 4096));
    // The text has 102 characters; one byte of the buffer goes to the terminator.
    EXPECT_EQ(longName.substr(0, PropertyFormattedText::kInitialBufferSize - 1), textOf(name));
    name.setMaxLength(4);
    // The limit counts the terminator too, so 4 leaves three characters, and it cuts text that is
    // already stored.
    EXPECT_EQ("3;n", textOf(name));
}

TEST(ValidableInterface, APatternThatDoesNotCompileRefusesAndIsTriedAgain)
{
    BrokenPattern broken;
    EXPECT_EQ(BX3_INVALID_VALUE, broken.readValueFromString("x", 4096));
    broken.pattern = "^x$";
    EXPECT_EQ(BX3_OK, broken.readValueFromString("x", 4096));
    // Compiled once: later patterns are not looked at.
    broken.pattern = "^y$";
    // "y" fits the new pattern, but the compiled "^x$" still decides.
    EXPECT_EQ(BX3_INVALID_VALUE, broken.readValueFromString("y", 4096));
}
