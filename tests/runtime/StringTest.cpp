/*
 * Tests String, a text buffer that grows in blocks of a size chosen per object. The tests follow
 * the capacity through construction, appending, assignment and moving, and check that the text
 * stays terminated. Others pass a string its own text, where reading and writing touch the same
 * buffer, and the last ones cover comparing, searching, cutting and formatting.
 */
#include "runtime/String.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace {

// A text that fits into one block gets one block; a longer one gets length / blockSize + 1 blocks.
// With blocks of 8, length 8 gives 8, length 9 gives 2 * 8 = 16, and length 16 gives 3 * 8 = 24.
struct CapacityCase
{
    unsigned length;
    unsigned short blockSize;
    unsigned capacity;
};

class StringCapacity : public ::testing::TestWithParam<CapacityCase>
{
};

TEST_P(StringCapacity, GrowsInWholeBlocksFromTheTextLength)
{
    const CapacityCase& c = GetParam();
    std::string text(c.length, 'x');
    String s(text.c_str(), c.blockSize);
    EXPECT_EQ(c.length, s.size());
    EXPECT_EQ(c.capacity, s.capacity());
    // The capacity does not count the terminator: 8 characters fill a capacity of 8, and the zero
    // lies one byte beyond it.
    EXPECT_EQ('\0', s.data()[s.size()]);
    EXPECT_EQ(text, s.data());
}

INSTANTIATE_TEST_SUITE_P(Lengths, StringCapacity,
                         ::testing::Values(CapacityCase{0, 8, 8}, CapacityCase{8, 8, 8},
                                           CapacityCase{9, 8, 16}, CapacityCase{15, 8, 16},
                                           CapacityCase{16, 8, 24}, CapacityCase{100, 64, 128},
                                           CapacityCase{5, 1, 6},
                                           // a zero block size would divide by zero
                                           CapacityCase{3, 0, 8}));

TEST(String, AppendGrowsByBlocksAndKeepsTheTerminator)
{
    String s("12345678");
    ASSERT_EQ(8u, s.capacity());
    s.append('9');
    EXPECT_EQ(16u, s.capacity());
    EXPECT_STREQ("123456789", s.data());

    String t("12345678");
    t.append("abcdefghijklmnopqrst");  // 28 characters: 8 + 8 * (20 / 8 + 1)
    EXPECT_EQ(32u, t.capacity());
    EXPECT_EQ(28u, t.size());
    EXPECT_STREQ("12345678abcdefghijklmnopqrst", t.data());
}

TEST(String, AppendLengthSelectsHowMuchOfTheText)
{
    String s("ab");
    // The length 0 appends nothing, -1 appends the whole text, and a null text is ignored whatever
    // the length.
    s.append("cdef", 0);
    EXPECT_STREQ("ab", s.data());
    EXPECT_EQ(2u, s.size());
    s.append("cdef", 2);
    EXPECT_STREQ("abcd", s.data());
    s.append("xyz", -1);
    EXPECT_STREQ("abcdxyz", s.data());
    s.append(nullptr, 3);
    EXPECT_STREQ("abcdxyz", s.data());
}

TEST(String, AppendOfItsOwnTextSurvivesTheReallocation)
{
    String s("abcdefgh");
    // The text to append lies in the buffer that has to grow, so the old block must stay readable
    // until its text has been copied.
    s.append(s.data(), -1);
    EXPECT_STREQ("abcdefghabcdefgh", s.data());
    s.append(s.data() + 4, 4);
    EXPECT_STREQ("abcdefghabcdefghefgh", s.data());
}

TEST(String, NeverShrinks)
{
    String s("a long text of thirty characters");
    // Clearing drops the text but keeps the block, so the next append needs no new memory.
    unsigned grown = s.capacity();
    s.clear();
    EXPECT_EQ(0u, s.size());
    EXPECT_EQ(grown, s.capacity());
    EXPECT_STREQ("", s.data());
    s.append("x");
    EXPECT_EQ(grown, s.capacity());
}

TEST(String, CopyTakesTheBlockSizeAssignmentKeepsItsOwn)
{
    String big("abc", 64);
    String copy(big);
    EXPECT_EQ(64, copy.getBlockSize());
    EXPECT_STREQ("abc", copy.data());

    String small("0123456789");
    small = big;
    EXPECT_EQ(8, small.getBlockSize());
    // Unlike clear(), assignment can reduce the capacity: the ten characters before needed 16, the
    // three new ones fit into one block of 8.
    EXPECT_EQ(8u, small.capacity());
    EXPECT_STREQ("abc", small.data());

    String& self = small;
    // Assigning a string to itself must not drop the text before it is copied.
    small = self;
    EXPECT_STREQ("abc", small.data());

    small.setValue("replaced");
    EXPECT_STREQ("replaced", small.data());
    small.setValue(nullptr);
    EXPECT_STREQ("", small.data());
}

TEST(String, PlusAppendsToTheStringItself)
{
    String s("ab");
    // Unlike the operator of std::string, this one changes its left operand and returns a
    // reference to it.
    String& r = s + "cd";
    EXPECT_EQ(&s, &r);
    EXPECT_STREQ("abcd", s.data());
    s += String("ef");
    EXPECT_STREQ("abcdef", s.data());

    // Appended to itself, in the room it has and when it must grow.
    String roomy("ab", 32);
    // The 4 characters fit into the block, so the first one copied overwrites the terminator of
    // the text being read; the end has to be known beforehand.
    roomy += roomy;
    EXPECT_STREQ("abab", roomy.data());
    String tight("abcd", 1);
    // The capacity here is 4 / 1 + 1 = 5, too small for 8 characters, so the source block is
    // replaced during the append.
    tight += tight;
    EXPECT_STREQ("abcdabcd", tight.data());
}

TEST(String, AnEmptyStringIsWritableUpToItsCapacityLikeAnyOther)
{
    // Written through each way in, from empty, and checked against a
    // string that started with text.
    struct Case
    {
        const char* name;
        void (*write)(String&);
        const char* expected;
    };
    const Case cases[] = {
        {"append", [](String& s) { s.append("abc"); }, "abc"},
        {"append past the block", [](String& s) { s.append("0123456789"); }, "0123456789"},
        {"index", [](String& s) { s[0] = 'x'; }, "x"},
        {"data up to the capacity",
         [](String& s) {
             char* text = s.data();
             // Fills the whole capacity and writes no terminator, so the comparison below relies
             // on the zero just past it.
             for (unsigned i = 0; i < s.capacity(); ++i) {
                 text[i] = 'y';
             }
         },
         "yyyyyyyy"},
        {"assignment", [](String& s) { s = String("abc"); }, "abc"},
        {"setValue", [](String& s) { s.setValue("abc"); }, "abc"},
        {"format", [](String& s) { s.setFormattedString("%d", 42); }, "42"},
    };
    for (const Case& c : cases) {
        // Starts once without text and once with a text that is then cleared; both must behave
        // alike.
        for (const char* start : {"", "z"}) {
            String s(start);
            s.clear();
            EXPECT_EQ(8u, s.capacity()) << c.name;
            c.write(s);
            EXPECT_STREQ(c.expected, s.data()) << c.name << " from \"" << start << "\"";
            EXPECT_EQ('\0', s.data()[s.capacity()]) << c.name;
        }
    }
    // Writing one empty string leaves every other empty one empty.
    String other;
    // Would show the text written above if empty strings shared one buffer.
    EXPECT_STREQ("", other.data());
    EXPECT_EQ(0u, other.size());
}

TEST(String, AMoveTakesTheTextAndLeavesTheSourceEmpty)
{
    String source("a text of some length", 16);
    const char* block = source.data();
    String moved(std::move(source));
    // The same address proves that the block was handed over and not copied.
    EXPECT_EQ(block, moved.data());
    EXPECT_EQ(16, moved.getBlockSize());
    // 21 characters in blocks of 16 take 21 / 16 + 1 = 2 blocks.
    EXPECT_EQ(32u, moved.capacity());
    // NOLINTBEGIN(bugprone-use-after-move): the moved-from state is the test.
    EXPECT_STREQ("", source.data());
    EXPECT_EQ(0u, source.size());
    // The source is left with a capacity of one block of its own size and can be filled again.
    EXPECT_EQ(16u, source.capacity());
    source.append("usable again");
    EXPECT_STREQ("usable again", source.data());
    // NOLINTEND(bugprone-use-after-move)

    // Assignment keeps its own block size: with another one the text is
    // copied, with the same one the block is taken over.
    String other("x", 64);
    // The block of 32 is no multiple of 64, so taking it over would break the rule that capacities
    // are whole blocks.
    other = std::move(moved);
    EXPECT_EQ(64, other.getBlockSize());
    EXPECT_EQ(64u, other.capacity());
    EXPECT_STREQ("a text of some length", other.data());
    String same("y", 16);
    same = std::move(source);
    EXPECT_STREQ("usable again", same.data());
    EXPECT_EQ(16u, same.capacity());
    String& self = same;
    // Moving a string into itself must leave the text in place.
    same = std::move(self);
    EXPECT_STREQ("usable again", same.data());
}

TEST(String, ComparesTexts)
{
    EXPECT_TRUE(String("abc") == String("abc", 32));
    EXPECT_TRUE(String("abc") != String("abd"));
    EXPECT_TRUE(String("abc") < String("abd"));
    EXPECT_FALSE(String("abd") < String("abc"));

    // Only operator< orders the keys, so "a" comes first although it was inserted second.
    std::map<String, int> keyed{{String("b"), 2}, {String("a"), 1}};
    EXPECT_STREQ("a", keyed.begin()->first.data());
}

TEST(String, ComparePrefix)
{
    String abc("abc");
    // The result is true for equal texts. The second argument is the number of leading characters
    // to compare, and 0 means the whole texts. A count beyond the length, such as 5 here, gives
    // false even for equal texts.
    EXPECT_TRUE(abc.compare(String("abc"), 0));
    EXPECT_FALSE(abc.compare(String("abcd"), 0));
    EXPECT_TRUE(abc.compare(String("abX"), 2));
    EXPECT_FALSE(abc.compare(String("aXc"), 2));
    EXPECT_TRUE(abc.compare(String("abc"), 3));
    EXPECT_FALSE(abc.compare(String("abc"), 5));
}

TEST(String, FindsCharacters)
{
    // Both searches look only at the part from `from` to the end. The semicolons are at 1 and 3,
    // so from 2 both find 3, and from 4 neither finds one and the result is -1.
    String s("a;b;c");
    struct
    {
        char c;
        unsigned from;
        int first;
        int last;
    } cases[] = {
        {';', 0, 1, 3},   {';', 2, 3, 3},   {';', 4, -1, -1}, {'a', 0, 0, 0},
        {'a', 1, -1, -1}, {'x', 0, -1, -1}, {';', 5, -1, -1}, {';', 9, -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first, s.findFirstOf(c.c, c.from)) << c.c << " from " << c.from;
        EXPECT_EQ(c.last, s.findLastOf(c.c, c.from)) << c.c << " from " << c.from;
    }
}

TEST(String, Substr)
{
    String abc("abc", 32);
    // A start at or behind the end gives an empty string, and a count that is too large is cut to
    // what is left.
    EXPECT_STREQ("", abc.substr(5, 1).data());
    EXPECT_STREQ("", abc.substr(3, 1).data());
    EXPECT_STREQ("bc", abc.substr(1, 100).data());
    EXPECT_STREQ("b", abc.substr(1, 1).data());
    EXPECT_STREQ("", abc.substr(0, 0).data());
    // The piece gets the default block size, not the 32 of its source.
    EXPECT_EQ(8, abc.substr(0, 3).getBlockSize());
}

TEST(String, IndexReachesTheCharacters)
{
    String s("abc");
    s[1] = 'X';
    EXPECT_STREQ("aXc", s.data());
    const String& c = s;
    EXPECT_EQ('c', c[2]);
}

TEST(String, FormatsIntoItsText)
{
    // The old text is replaced, never read as a format.
    String s("%s%s%n");
    s.setFormattedString("%s=%d;%%", "port", 7);
    EXPECT_STREQ("port=7;%", s.data());

    String made = String::createFormattedString("%03d-%s", 5, "x");
    EXPECT_STREQ("005-x", made.data());
    EXPECT_EQ(8, made.getBlockSize());
}

TEST(String, FormattedResultsAreCutTo4095Characters)
{
    std::string longText(5000, 'y');
    String made = String::createFormattedString("%s", longText.c_str());
    EXPECT_EQ(4095u, made.size());
    EXPECT_EQ(std::string(4095, 'y'), made.data());

    String s;
    // The cut also takes the final "!", which would have been character 5001.
    s.setFormattedString("%s!", longText.c_str());
    EXPECT_EQ(4095u, s.size());
}

}  // namespace
