/*
 * Checks a property that keeps several items in one text, with a semicolon after each item, the
 * last one included. The constructor sets the number of items and the greatest width of an item. A
 * whole text read in must fit both, unless changes of the count are allowed, and is otherwise
 * refused with the old items kept. Items can also be set singly, with the announcement held back
 * until a group of them is complete.
 */
#include "TreeTexts.h"
#include "objecttree/PropertyList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tree_test::textOf;

}  // namespace

TEST(PropertyList, SetOfThreeItemsOfWidthFour)
{
    struct Case
    {
        const char* text;
        bool countChange;
        Bx3ErrorCodes_t result;
        const char* shown;
        unsigned int count;
    };
    // "a;b;c" fails for want of the last semicolon and "abcde" is one character too wide, while an
    // empty item as in "a;;c;" is fine. The empty text means no items at all, so it passes only
    // when the count may change.
    const Case cases[] = {
        {"a;b;c;", false, BX3_OK, "a;b;c;", 3},
        {"a;b;c", false, BX3_INVALID_VALUE, "x;y;z;", 3},
        {"a;b;", false, BX3_INVALID_VALUE, "x;y;z;", 3},
        {"a;b;", true, BX3_OK, "a;b;", 2},
        {"a;b;c;d;", true, BX3_OK, "a;b;c;d;", 4},
        {"abcde;b;c;", false, BX3_INVALID_VALUE, "x;y;z;", 3},
        {"abcd;b;c;", false, BX3_OK, "abcd;b;c;", 3},
        {"a;;c;", false, BX3_OK, "a;;c;", 3},
        {"", false, BX3_INVALID_VALUE, "x;y;z;", 3},
        {"", true, BX3_OK, "", 0},
    };
    for (const Case& c : cases) {
        PropertyList list("L", 3, 4);
        list.setItem(0, "x");
        list.setItem(1, "y");
        list.setItem(2, "z");
        // When off, a text must bring exactly three items; when on, the text decides the count.
        list.setItemCountChange(c.countChange);
        EXPECT_EQ(c.result, list.readValueFromString(c.text, 4096)) << c.text;
        EXPECT_EQ(c.shown, textOf(list)) << c.text;
        EXPECT_EQ(c.count, list.getItemCount()) << c.text;
    }
}

TEST(PropertyList, AnUnchangedTextIsNotAnnounced)
{
    PropertyList list("L", 2, 4);
    EXPECT_EQ(BX3_OK, list.readValueFromString("a;b;", 4096));
    EXPECT_TRUE(list.hasChanged());
    EXPECT_EQ(BX3_OK, list.readValueFromString("a;b;", 4096));
    EXPECT_FALSE(list.hasChanged());
    EXPECT_EQ(BX3_INVALID_VALUE, list.readValueFromString(nullptr, 0));
}

TEST(PropertyList, ItemsOneByOne)
{
    PropertyList list("L", 3, 4);
    EXPECT_EQ(";;;", textOf(list));
    EXPECT_EQ(0, list.setItem(0, "A"));
    EXPECT_EQ(0, list.setItem(2, "BC"));
    EXPECT_EQ("A;;BC;", textOf(list));
    // The item calls answer 0 or -1: index 3 is past the end, and "abcde" is wider than four.
    EXPECT_EQ(-1, list.setItem(3, "x"));
    EXPECT_EQ(-1, list.setItem(0, "abcde"));

    char item[5];
    EXPECT_EQ(0, list.getItem(2, item, sizeof(item)));
    EXPECT_STREQ("BC", item);
    // "BC" would fit in 4 bytes, but the size is checked against the item width, not against the
    // item held.
    EXPECT_EQ(-1, list.getItem(2, item, 4));  // room for width + 1 needed
    EXPECT_EQ(-1, list.getItem(3, item, sizeof(item)));
    EXPECT_EQ(-1, list.getItem(0, nullptr, 5));

    // Clears the flag left by the items set above, so the next check concerns setItemCount()
    // alone.
    list.hasChanged();
    list.setItemCount(1);
    // Shrinking the list drops the items behind but raises no change flag.
    EXPECT_FALSE(list.hasChanged());
    EXPECT_EQ(";", textOf(list));
}

TEST(PropertyList, AMultipleSetIsAnnouncedOnce)
{
    PropertyList list("L", 3, 4);
    list.startMultipleSetItem();
    list.setItem(0, "a");
    list.setItem(1, "b");
    // The flag stays down until finishMultipleSetItem(), even though two items already differ.
    EXPECT_FALSE(list.hasChanged());
    list.finishMultipleSetItem();
    EXPECT_TRUE(list.hasChanged());
    // A group in which nothing was set announces nothing.
    list.startMultipleSetItem();
    list.finishMultipleSetItem();
    EXPECT_FALSE(list.hasChanged());
}

TEST(PropertyList, NeverWritesACutList)
{
    PropertyList list("L", 2, 4);
    EXPECT_EQ(BX3_OK, list.readValueFromString("abcd;ef;", 4096));
    // "abcd;ef;" has 8 characters and needs 9 bytes with its terminator.
    char small[8];
    EXPECT_EQ(BX3_INTERNAL_ERROR, list.writeValueToString(small, sizeof(small)));
    EXPECT_STREQ("", small);
    char exact[9];
    EXPECT_EQ(BX3_OK, list.writeValueToString(exact, sizeof(exact)));
    EXPECT_STREQ("abcd;ef;", exact);
    EXPECT_EQ(BX3_INVALID_VALUE, list.writeValueToString(nullptr, 10));
}

TEST(PropertyList, ListsLongerThanTheDefaultBufferStayWhole)
{
    PropertyList list("L", 1, 10);
    list.setItemCountChange(true);
    std::string text;
    for (int i = 0; i < 300; ++i) {
        // The longest item, "item299", has 7 characters and stays within the width of 10; the
        // whole text comes to 2290 characters.
        text += "item" + std::to_string(i) + ";";
    }
    EXPECT_EQ(BX3_OK, list.readValueFromString(text.c_str(), 4096));
    EXPECT_EQ(300u, list.getItemCount());
    EXPECT_EQ(text, textOf(list));
}
