/*
 * Checks the escaping of protocol text in both directions: against fixed pairs, as a round trip,
 * and with destinations that are too small. The two helpers size their buffers from the length
 * functions or the input and check the return values on the way, so a test that goes through them
 * also checks those lengths.
 */
#include "protocol/BX3Escaper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The return value counts source characters, not written ones: a line feed gives 1 although two
// characters are written. Filling the buffer with X keeps a missing terminator from being hidden
// by zero bytes.
std::string escape(const std::string& text)
{
    std::vector<char> out(BX3Escaper::escapedLength(text.c_str()) + 1, 'X');
    EXPECT_EQ(BX3Escaper::escapeString(text.c_str(), out.data(), out.size()), text.size());
    return out.data();
}

// Unescaping does not lengthen a text, so the input size plus a terminator is enough room.
std::string unescape(const std::string& text)
{
    std::vector<char> out(text.size() + 1, 'X');
    EXPECT_EQ(BX3Escaper::unescapeString(text.c_str(), out.data(), out.size()), text.size());
    EXPECT_EQ(BX3Escaper::unescapedLength(text.c_str()), std::string(out.data()).size());
    return out.data();
}

TEST(BX3Escaper, EscapesExactlyTheTenFramingCharacters)
{
    const std::string escaped[][2] = {
        {"\t", "\\t"}, {"\n", "\\n"}, {"\r", "\\r"},  {"#", "\\#"}, {"%", "\\%"},
        {"(", "\\("},  {")", "\\)"},  {"\\", "\\\\"}, {"{", "\\{"}, {"}", "\\}"},
    };
    for (const auto& pair : escaped) {
        EXPECT_EQ(escape(pair[0]), pair[1]);
        EXPECT_EQ(unescape(pair[1]), pair[0]);
    }

    int escapable = 0;
    // Starts at 1 because a zero byte would end the C string.
    for (int byte = 1; byte < 256; ++byte) {
        std::string one(1, static_cast<char>(byte));
        if (BX3Escaper::chars_to_escape[static_cast<std::size_t>(byte)] != 0) {
            ++escapable;
            continue;
        }
        EXPECT_EQ(escape(one), one) << "byte " << byte;
    }
    EXPECT_EQ(escapable, 10);
    EXPECT_EQ(escape("a,b=c;d"), "a,b=c;d");
}

TEST(BX3Escaper, UnescapeKeepsWhatIsNoEscape)
{
    struct Case
    {
        const char* wire;
        const char* stored;
    } cases[] = {
        {"a\\xb", "a\\xb"},  // unknown pair: both characters stay
        {"end\\", "end\\"},  // a final lone backslash stays
        {"\\\\", "\\"},      // two backslashes give one
        {"\\\\n", "\\n"},    // the pair is consumed before the n
        {"a\\(b", "a(b"},   {"\\t\\n\\r", "\t\n\r"}, {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unescape(c.wire), c.stored) << c.wire;
    }
}

// The texts ending in backslashes matter most: "x\" must become "x\\", or the last backslash could
// pair with whatever follows it.
TEST(BX3Escaper, RoundTripGivesTheTextBack)
{
    std::string all;
    for (int byte = 1; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const std::string texts[] = {all, "\\\\\\", "x\\", "(((", "{a}\r\n", ""};
    for (const std::string& text : texts) {
        EXPECT_EQ(unescape(escape(text)), text);
    }
}

TEST(BX3Escaper, NeverWritesPastTheDestination)
{
    // Canary bytes behind the given size must survive every call.
    const std::string source = "ab(c)\\d";  // escaped: ab\(c\)\\d, 10 characters
    // The full escape needs 11 bytes with its terminator, so the sizes run from no room at all to
    // one byte spare.
    for (std::size_t size = 0; size <= 12; ++size) {
        std::vector<char> out(size + 4, '#');
        EXPECT_EQ(BX3Escaper::escapeString(source.c_str(), out.data(), size), source.size());
        for (std::size_t i = size; i < out.size(); ++i) {
            EXPECT_EQ(out[i], '#') << "size " << size << " index " << i;
        }
        // With size 0 nothing may be written, not even a terminator, so there is no string to
        // read.
        if (size == 0) {
            continue;
        }
        std::string written(out.data());
        // Strictly less, since the terminator needs a byte too. With size 4 there is room for
        // three characters, but the pair after "ab" would be split from its terminator's place, so
        // just "ab" may appear.
        EXPECT_LT(written.size(), size);
        // The text is a prefix of the full escape that never ends inside a pair.
        EXPECT_EQ(std::string("ab\\(c\\)\\\\d").compare(0, written.size(), written), 0);
        EXPECT_EQ(unescape(written), source.substr(0, unescape(written).size()));
    }
    // Size 3 leaves room for two characters and the terminator, and the fourth byte must stay
    // untouched.
    std::vector<char> small(3 + 4, '#');
    BX3Escaper::unescapeString("abcdef", small.data(), 3);
    EXPECT_EQ(std::string(small.data()), "ab");
    EXPECT_EQ(small[3], '#');
}

}  // namespace

namespace {

// The source has 12000 characters and each group of four escapes to six, so 18000 are appended
// behind the "x=" already there. The second part shows that appending an empty text changes
// nothing and that later calls continue after earlier ones.
TEST(BX3Escaper, AppendsTheEscapedFormOfAnyLength)
{
    std::string source;
    for (int i = 0; i < 3000; ++i) {
        source += "ab(\n";
    }
    String out("x=");
    BX3Escaper::appendEscaped(out, source.c_str());
    EXPECT_EQ(std::string(out.data()), "x=" + escape(source));
    EXPECT_EQ(out.size(), 2 + BX3Escaper::escapedLength(source.c_str()));

    String plain;
    BX3Escaper::appendEscaped(plain, "");
    BX3Escaper::appendEscaped(plain, "\\");
    BX3Escaper::appendEscaped(plain, "tail");
    EXPECT_STREQ(plain.data(), "\\\\tail");
}

}  // namespace
