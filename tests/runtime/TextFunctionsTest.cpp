/*
 * Checks the string helpers: a tokenizer that keeps its place between calls, a compare that
 * ignores case, a heap copy and a splitter that returns a list of pieces. The tokenizer's main
 * cases go through one helper that collects tokens until null, and the splitter's through a table
 * of parameters. The two treat the end of a text differently: the tokenizer drops what follows the
 * last delimiter, while the splitter returns it as the last piece.
 */
#include "runtime/TextFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Splits a writable copy, terminator included, so that literals can be passed. The first call
// hands over the text; later ones pass null to go on from there.
std::vector<std::string> tokens(const char* text, const char* delimiters)
{
    std::vector<char> copy(text, text + strlen(text) + 1);
    std::vector<std::string> result;
    for (char* token = strtokconsecutive(copy.data(), delimiters); token != nullptr;
         token = strtokconsecutive(nullptr, delimiters)) {
        result.push_back(token);
    }
    return result;
}

TEST(Strtokconsecutive, KeepsEmptyTokensAndDropsTheRest)
{
    using V = std::vector<std::string>;
    EXPECT_EQ((V{"a", "", "b"}), tokens("a;;b;", ";"));
    // A token counts only once a delimiter ends it, so b is lost here.
    EXPECT_EQ((V{"a"}), tokens("a;b", ";"));
    EXPECT_EQ((V{"", ""}), tokens(";;", ";"));
    // Each character of the delimiter string separates by itself: the comma ends a, the first
    // semicolon ends b and the second closes an empty token.
    EXPECT_EQ((V{"a", "b", ""}), tokens("a,b;;", ",;"));
    EXPECT_EQ((V{}), tokens("abc", ";"));
    EXPECT_EQ((V{}), tokens("", ";"));
}

TEST(Strtokconsecutive, ReturnsNullAgainAfterTheEnd)
{
    char text[] = "a;";
    EXPECT_STREQ("a", strtokconsecutive(text, ";"));
    EXPECT_EQ(nullptr, strtokconsecutive(nullptr, ";"));
    EXPECT_EQ(nullptr, strtokconsecutive(nullptr, ";"));
}

TEST(Strtokconsecutive, SplitsOnTwoThreadsStayApart)
{
    // Each thread starts its split and then waits for the other to start
    // its own before continuing; a shared position would mix them up.
    char first[] = "a;b;c;";
    char second[] = "1;2;3;";
    std::vector<std::string> gotFirst, gotSecond;
    std::atomic<int> started{0};
    auto run = [&started](char* text, std::vector<std::string>* out) {
        out->push_back(strtokconsecutive(text, ";"));
        started.fetch_add(1);
        while (started.load() < 2) {
            std::this_thread::yield();
        }
        while (char* token = strtokconsecutive(nullptr, ";")) {
            out->push_back(token);
        }
    };
    std::thread t1(run, first, &gotFirst);
    std::thread t2(run, second, &gotSecond);
    t1.join();
    t2.join();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), gotFirst);
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), gotSecond);
}

TEST(Stricmp, IgnoresCase)
{
    EXPECT_EQ(0, stricmp("ABC", "abc"));
    EXPECT_EQ(0, stricmp("", ""));
    EXPECT_LT(stricmp("ab", "abc"), 0);
    EXPECT_GT(stricmp("abc", "ab"), 0);
    EXPECT_LT(stricmp("Apple", "banana"), 0);
    // The first letters match, so the second pair decides. Both are folded before subtracting,
    // which gives 1; the raw 'C' - 'b' would give -31.
    EXPECT_EQ('c' - 'b', stricmp("aC", "Ab"));
}

TEST(StrdupUsingNew, CopiesWithTheTerminator)
{
    char* copy = strdupUsingNew("text");
    EXPECT_STREQ("text", copy);
    delete[] copy;
}

struct ExplodeCase
{
    const char* text;
    char delimiter;
    // When true, a piece keeps the delimiter that ended it.
    bool keep;
    std::vector<std::string> pieces;
};

class ExplodeString : public ::testing::TestWithParam<ExplodeCase>
{
};

TEST_P(ExplodeString, Pieces)
{
    const ExplodeCase& c = GetParam();
    std::vector<std::string> got;
    for (const String& piece : explodeString(String(c.text), c.delimiter, c.keep)) {
        got.push_back(piece.data());
    }
    EXPECT_EQ(c.pieces, got) << '"' << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ExplodeString,
    ::testing::Values(ExplodeCase{"a,b,c", ',', false, {"a", "b", "c"}},
                      ExplodeCase{"a,b,", ',', false, {"a", "b"}},
                      // an empty piece ends the cutting; the rest is one piece
                      ExplodeCase{"a,,b", ',', false, {"a", ",b"}},
                      ExplodeCase{",a,b", ',', false, {",a,b"}}, ExplodeCase{"", ',', false, {}},
                      ExplodeCase{"abc", ',', false, {"abc"}},
                      ExplodeCase{"a,b", ',', true, {"a,", "b"}},
                      ExplodeCase{"l1\nl2\nrest", '\n', true, {"l1\n", "l2\n", "rest"}},
                      ExplodeCase{"a,,b", ',', true, {"a,", ",", "b"}},
                      ExplodeCase{"abc", '\0', false, {"abc"}}));

TEST(ExplodeStringLimit, APieceAbove65534CharactersEndsTheCutting)
{
    // The 65535 characters before the comma are one too many, so all 65537 come back as a single
    // piece.
    std::string text = std::string(65535, 'x') + ",b";
    auto pieces = explodeString(String(text.c_str()), ',');
    ASSERT_EQ(1u, pieces.size());
    EXPECT_EQ(text.size(), pieces.front().size());

    std::string fits = std::string(65534, 'x') + ",b";
    EXPECT_EQ(2u, explodeString(String(fits.c_str()), ',').size());
}

}  // namespace
