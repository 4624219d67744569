/*
 * Checks text properties that cut their value to a maximum length instead of refusing it.
 * PropertyText compares the cut text with the stored one and raises the change flag only on a
 * difference, while PropertyStream raises it on a write of the same text too. Several tests call
 * hasChanged() just to clear the flag before the step that matters.
 */
#include "TreeTexts.h"
#include "objecttree/PropertyStream.h"
#include "objecttree/PropertyText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tree_test::textOf;

}  // namespace

TEST(PropertyText, CutsToTheMaximumLength)
{
    PropertyText text("T", "abcdefgh", 4);
    EXPECT_EQ("abcd", textOf(text));
    EXPECT_EQ(BX3_OK, text.readValueFromString("xy", 0));  // the length is not used
    EXPECT_EQ("xy", textOf(text));
    EXPECT_EQ(BX3_OK, text.setValue("123456"));
    EXPECT_EQ("1234", textOf(text));
    EXPECT_TRUE(text.filterForbiddenCharacters());
    // A null starting text counts as empty. The temporary property lives until the end of the
    // whole expression, long enough to be read.
    EXPECT_EQ("", textOf(*std::make_unique<PropertyText>("Empty", nullptr, 8)));
}

TEST(PropertyText, ComparesTheNewTextAsItWouldBeStored)
{
    PropertyText text("T", "abcd", 4);
    text.hasChanged();
    EXPECT_EQ(BX3_OK, text.setValue("abcd"));
    EXPECT_FALSE(text.hasChanged());
    // Cut to "abcd", an over-long text changes nothing.
    EXPECT_EQ(BX3_OK, text.setValue("abcdef"));
    EXPECT_FALSE(text.hasChanged());
    EXPECT_EQ("abcd", textOf(text));
    EXPECT_EQ(BX3_OK, text.setValue("abc"));
    EXPECT_TRUE(text.hasChanged());
    EXPECT_EQ(BX3_OK, text.setValue("abcdef"));
    EXPECT_TRUE(text.hasChanged());
    EXPECT_EQ("abcd", textOf(text));
}

TEST(PropertyText, GetValueFitsTheCallersBuffer)
{
    PropertyText text("T", "hello", 16);
    char small[3] = {'x', 'x', 'x'};
    EXPECT_EQ(BX3_OK, text.getValue(small, sizeof(small)));
    // Three bytes hold two characters and the terminator; cutting to the caller's buffer is no
    // error.
    EXPECT_STREQ("he", small);
    // With size 0 there is no room even for the terminator.
    EXPECT_EQ(BX3_INTERNAL_ERROR, text.getValue(small, 0));
}

TEST(PropertyText, SetMaxLengthCutsSilently)
{
    PropertyText text("T", "hello", 16);
    text.hasChanged();
    text.setMaxLength(2);
    // The stored text is cut at once, and the new limit also applies to the next set.
    EXPECT_EQ("he", textOf(text));
    EXPECT_FALSE(text.hasChanged());
    EXPECT_EQ(BX3_OK, text.setValue("world"));
    EXPECT_EQ("wo", textOf(text));
    EXPECT_EQ(2u, text.getMaxLength());
}

TEST(PropertyText, LongTextsAreReadWhole)
{
    std::string value(5000, 'q');
    PropertyText text("T", value.c_str(), 6000);
    EXPECT_EQ(value, textOf(text));
}

TEST(PropertyStream, AnnouncesEveryWrite)
{
    PropertyStream stream("S", "same", 8);
    stream.hasChanged();
    EXPECT_EQ(BX3_OK, stream.setValue("same"));
    EXPECT_TRUE(stream.hasChanged());
    // The text is cut to 8 characters, and the length argument of 0 plays no part.
    EXPECT_EQ(BX3_OK, stream.readValueFromString("longer than eight", 0));
    EXPECT_EQ("longer t", textOf(stream));
}
