/*
 * Checks the repair of UTF-8 text and the validity test against one table of byte sequences. Each
 * row runs through the same parameterized test, which converts the given bytes, compares them with
 * the expected text and then feeds that text back in. Rows share no state, so a new sequence needs
 * only a new row.
 */
#include "runtime/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// U+FFFD as the expected texts write it.
#define FFFD "\xEF\xBF\xBD"

// The text in what becomes the suffix of the generated test name, so it has to be unique in the
// table and made of letters, digits or underscores.
struct Utf8Case
{
    const char* what;
    std::string given;
    std::string valid;
};

class Utf8TextTest : public ::testing::TestWithParam<Utf8Case>
{
};

TEST_P(Utf8TextTest, InvalidSequencesBecomeReplacementCharacters)
{
    const Utf8Case& c = GetParam();
    EXPECT_EQ(bxr::toValidUtf8(c.given), c.valid);
    // Both functions have to agree: a text counts as valid exactly when converting it changes
    // nothing.
    EXPECT_EQ(bxr::isValidUtf8(c.given), c.given == c.valid);
    // Once made valid, a text stays as it is.
    EXPECT_TRUE(bxr::isValidUtf8(c.valid));
    EXPECT_EQ(bxr::toValidUtf8(c.valid), c.valid);
}

// A sequence cut short becomes one replacement, but a byte that cannot continue the one before it
// gets its own: E2 82 before x gives one, E0 80 AF gives three, as 80 may not follow E0. The
// serial's literal is split after \xFF because the hex escape would otherwise swallow 2C3.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8TextTest,
    ::testing::Values(Utf8Case{"Empty", "", ""}, Utf8Case{"Ascii", "Studio A", "Studio A"},
                      Utf8Case{"Nul", std::string("a\0b", 3), std::string("a\0b", 3)},
                      Utf8Case{"TwoBytes", "Caf\xC3\xA9", "Caf\xC3\xA9"},
                      Utf8Case{"ThreeBytes", "\xE2\x82\xAC", "\xE2\x82\xAC"},
                      Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                      Utf8Case{"ReplacementItself", FFFD, FFFD},
                      Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
                      Utf8Case{"LowestThreeByteAfterOverlongs", "\xE0\xA0\x80", "\xE0\xA0\x80"},
                      Utf8Case{"TruncatedTwoInside", "ab\xC3(cd", "ab" FFFD "(cd"},
                      Utf8Case{"TruncatedTwoAtEnd", "a\xC3", "a" FFFD},
                      Utf8Case{"TruncatedThreeIsOne", "\xE2\x82x", FFFD "x"},
                      Utf8Case{"TruncatedFourIsOne", "\xF0\x9F\x98", FFFD},
                      Utf8Case{"TwoTruncatedInARow", "\xE2\x82\xE2\x82", FFFD FFFD},
                      Utf8Case{"OverlongTwo", "\xC0\xAF", FFFD FFFD},
                      Utf8Case{"OverlongNul", "\xC0\x80", FFFD FFFD},
                      Utf8Case{"OverlongThree", "\xE0\x80\xAF", FFFD FFFD FFFD},
                      Utf8Case{"OverlongFour", "\xF0\x80\x80\xAF", FFFD FFFD FFFD FFFD},
                      Utf8Case{"HighSurrogate", "\xED\xA0\x80", FFFD FFFD FFFD},
                      Utf8Case{"LowSurrogate", "x\xED\xBF\xBFy", "x" FFFD FFFD FFFD "y"},
                      Utf8Case{"BeyondTheLastCodePoint", "\xF4\x90\x80\x80", FFFD FFFD FFFD FFFD},
                      Utf8Case{"LoneContinuation", "\x80", FFFD},
                      Utf8Case{"ContinuationsAfterASequence", "\xC3\xA9\xA9\xBF",
                               "\xC3\xA9" FFFD FFFD},
                      Utf8Case{"Ff", "\xFF", FFFD}, Utf8Case{"Fe", "\xFE", FFFD},
                      Utf8Case{"SerialWithAnErasedByte",
                               "A1\xFF"
                               "2C3",
                               "A1" FFFD "2C3"}),
    [](const ::testing::TestParamInfo<Utf8Case>& c) { return std::string(c.param.what); });

#undef FFFD

}  // namespace
