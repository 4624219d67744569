/*
 * Checks how an integer property turns text into a number and back, in decimal and in hexadecimal
 * form. Reading takes the number at the start of the text and leaves the old value alone when
 * there is none or, in decimal, when it does not fit an int. Writing has to respect the size it is
 * given, down to a single byte.
 */
#include "TreeTexts.h"
#include "objecttree/PropertyInteger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using tree_test::textOf;

}  // namespace

TEST(PropertyInteger, DecimalText)
{
    struct Case
    {
        const char* text;
        Bx3ErrorCodes_t result;
        int value;
    };
    const Case cases[] = {
        {"  42xyz", BX3_OK, 42},
        {"-7", BX3_OK, -7},
        {"+3", BX3_OK, 3},
        {"2147483647", BX3_OK, 2147483647},
        {"-2147483648", BX3_OK, -2147483647 - 1},
        {"x", BX3_INVALID_VALUE, 1},
        {"", BX3_INVALID_VALUE, 1},
        {"-", BX3_INVALID_VALUE, 1},
        {"2147483648", BX3_INVALID_VALUE, 1},  // does not fit: refused, not wrapped
        {"99999999999999999999", BX3_INVALID_VALUE, 1},
    };
    for (const Case& c : cases) {
        // The starting value 1 is what a refused text must leave behind.
        PropertyInteger number("N", 1);
        EXPECT_EQ(c.result, number.readValueFromString(c.text, 4096)) << c.text;
        EXPECT_EQ(c.value, number.getValue()) << c.text;
    }
    PropertyInteger negative("N", -7);
    EXPECT_EQ("-7", textOf(negative));

    // Written as printf's "%d" would, cut to the buffer the same way.
    struct Written
    {
        int value;
        unsigned size;
        const char* text;
    };
    // The size includes the terminator: 123456 in 4 bytes leaves "123", and one byte holds just
    // the terminator.
    const Written written[] = {
        {0, 8, "0"},
        {-2147483647 - 1, 16, "-2147483648"},
        {2147483647, 16, "2147483647"},
        {123456, 4, "123"},
        {-5, 2, "-"},
        {7, 1, ""},
    };
    for (const Written& w : written) {
        PropertyInteger number("N", w.value);
        char buffer[24];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(BX3_OK, number.writeValueToString(buffer, w.size)) << w.value;
        EXPECT_STREQ(w.text, buffer) << w.value << " in " << w.size;
        // This is the first byte beyond the stated size. The largest size is 16, so the index
        // stays inside the 24 bytes.
        EXPECT_EQ('x', buffer[w.size]) << "nothing written past the buffer";
    }
}

TEST(PropertyInteger, HexadecimalText)
{
    struct Case
    {
        const char* text;
        Bx3ErrorCodes_t result;
        int value;
    };
    // The prefix must be a lower-case "0x" with at least one digit after it. Eight digits fill 32
    // bits, so 0xFFFFFFFF is stored as -1, and a ninth digit is dropped rather than refused.
    const Case cases[] = {
        {"0x1f", BX3_OK, 0x1F},
        {"0xFFFFFFFF", BX3_OK, -1},
        {"0x123456789", BX3_OK, 0x12345678},  // eight digits at most
        {"1f", BX3_INVALID_VALUE, 5},
        {"0X1f", BX3_INVALID_VALUE, 5},
        {"0x", BX3_INVALID_VALUE, 5},
    };
    for (const Case& c : cases) {
        PropertyInteger number("N", 5);
        number.setHexadecimal(true);
        EXPECT_EQ(c.result, number.readValueFromString(c.text, 4096)) << c.text;
        EXPECT_EQ(c.value, number.getValue()) << c.text;
    }
    PropertyInteger number("N", -2);
    number.setHexadecimal(true);
    // The bits are printed as unsigned and padded to eight upper-case digits, so -2 gives
    // 0xFFFFFFFE and 26 gives 0x0000001A.
    EXPECT_EQ("0xFFFFFFFE", textOf(number));
    EXPECT_EQ(BX3_OK, number.setValue(26));
    EXPECT_EQ("0x0000001A", textOf(number));
}

TEST(PropertyInteger, OnlyAChangeIsAnnounced)
{
    PropertyInteger number("N", 4);
    // This equals the value given to the constructor, so nothing has changed.
    EXPECT_EQ(BX3_OK, number.setValue(4));
    EXPECT_FALSE(number.hasChanged());
    EXPECT_EQ(BX3_OK, number.readValueFromString("5", 4096));
    EXPECT_TRUE(number.hasChanged());
}
