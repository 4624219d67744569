/*
 * Checks Base64 in both directions: known pairs, all 256 byte values, buffer limits and malformed
 * input. Encoding needs room for a terminator that its return value doesn't count, whereas
 * decoding yields plain bytes and their number. Both return -1 when the destination is too small,
 * and decoding also does so for bad text.
 */
#include "runtime/Base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Base64, EncodesTheStandardVectors)
{
    // RFC 4648 section 10.
    struct Case
    {
        const char* plain;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
    };
    for (const Case& c : cases) {
        const auto n = static_cast<unsigned int>(std::strlen(c.plain));
        char out[16];
        EXPECT_EQ(Base64::getEncodedLength(n), std::strlen(c.encoded) + 1) << c.plain;
        EXPECT_EQ(Base64::encode(reinterpret_cast<const unsigned char*>(c.plain), n, out,
                                 Base64::getEncodedLength(n)),
                  static_cast<int>(std::strlen(c.encoded)))
            << c.plain;
        // Comparing as a C string also proves that encode wrote the terminator.
        EXPECT_STREQ(out, c.encoded);

        unsigned char back[16] = {};
        const auto m = static_cast<unsigned int>(std::strlen(c.encoded));
        EXPECT_EQ(Base64::decode(c.encoded, m, back, Base64::getDecodedLength(m)),
                  static_cast<int>(n))
            << c.encoded;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(back), n), c.plain);
    }
}

TEST(Base64, EncodeNeedsRoomForTheTerminator)
{
    char out[8] = "x";
    EXPECT_EQ(Base64::encode(nullptr, 0, out, 1), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(Base64::encode(nullptr, 0, out, 0), -1);
    const unsigned char abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(Base64::encode(abc, 3, out, 4), -1);
    // Three bytes become four characters, so a size of 4 fails for lack of the terminator and 5
    // succeeds, returning 4.
    EXPECT_EQ(Base64::encode(abc, 3, out, 5), 4);
}

TEST(Base64, EncodesAllByteValues)
{
    unsigned char all[256];
    for (int i = 0; i < 256; ++i) {
        all[i] = static_cast<unsigned char>(i);
    }
    char text[400];
    // 256 bytes make 86 groups of three, the last one padded, hence 86 * 4 = 344 characters.
    // Decoding gets room for 86 * 3 = 258 bytes but returns 256, as the padding isn't data.
    int length = Base64::encode(all, sizeof all, text, sizeof text);
    ASSERT_EQ(length, 344);
    unsigned char back[258];
    ASSERT_EQ(Base64::decode(text, static_cast<unsigned int>(length), back, sizeof back), 256);
    EXPECT_EQ(std::memcmp(all, back, 256), 0);
}

TEST(Base64, DecodeRefusesMalformedText)
{
    unsigned char out[16];
    // Covers a length that isn't a multiple of four, misplaced padding, data after padding, and
    // characters outside the alphabet. The hex escape ends at 80 because z is no hex digit, so
    // that text has eight characters and fails for its byte, not its length.
    for (const char* bad :
         {"Zm9vY", "=m9v", "Z=9v", "Zm=v", "Zg==Zm9v", "Zm9v\x80zzz", "Zm9-", "Zm 9"}) {
        EXPECT_EQ(Base64::decode(bad, static_cast<unsigned int>(std::strlen(bad)), out, sizeof out),
                  -1)
            << bad;
    }
    EXPECT_EQ(Base64::decode("Zm9v", 4, out, 2), -1);
    EXPECT_EQ(Base64::decode("", 0, out, 0), 0);
}

}  // namespace
