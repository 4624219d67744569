/*
 * Checks how a text is cut at a delimiter of one or more characters, from a table of texts and
 * expected pieces, and then the two tests for the kinds of characters a text holds.
 */
#include "runtime/SplitString.h"

#include <gtest/gtest.h>

namespace {

using Pieces = std::vector<std::string>;

// "k1::k2::" gives two pieces because nothing follows the last delimiter, while "a::::b" keeps the
// empty piece between its two.
TEST(SplitStringTest, KeepsInnerEmptyPiecesButNoEmptyRest)
{
    struct Case
    {
        const char* text;
        const char* delimiter;
        Pieces pieces;
    };
    const Case cases[] = {
        {"a  b", " ", {"a", "", "b"}},
        {"a b ", " ", {"a", "b"}},
        {" a", " ", {"", "a"}},
        {"", " ", {}},
        {"abc", " ", {"abc"}},
        {"k1::k2::", "::", {"k1", "k2"}},
        {"a::::b", "::", {"a", "", "b"}},
        {"abc", "", {"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitString(c.text, c.delimiter), c.pieces)
            << '"' << c.text << "\" at \"" << c.delimiter << '"';
    }
}

TEST(SplitStringTest, CharacterClassTests)
{
    EXPECT_TRUE(isNumericString("0123456789"));
    EXPECT_FALSE(isNumericString("12a"));
    // A sign is no digit.
    EXPECT_FALSE(isNumericString("-1"));
    EXPECT_FALSE(isNumericString(""));
    EXPECT_TRUE(containsOnlyCharacters("abba", "ab"));
    EXPECT_FALSE(containsOnlyCharacters("abc", "ab"));
    EXPECT_FALSE(containsOnlyCharacters("", "ab"));
}

}  // namespace
