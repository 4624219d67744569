/*
 * Checks SHA-1 against known digests and checks how the context handles misuse. The calls go in a
 * fixed order: reset, input in as many pieces as needed, then result. Data after a result, or a
 * length that overflows, marks the context as corrupted, and the result call then returns 0 until
 * a reset.
 */
#include "runtime/Sha1.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string digestText(SHA1Context* context)
{
    std::string text;
    for (uint32_t word : context->intermediateHash) {
        // The digest is kept as 32-bit numbers; network order puts the highest byte first, so the
        // text is the same on any machine.
        uint32_t wire = htonl(word);
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&wire);
        char hex[3];
        for (int i = 0; i < 4; ++i) {
            std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
            text += hex;
        }
    }
    return text;
}

std::string sha1(const std::string& message, unsigned int repeat = 1)
{
    SHA1Context context;
    SHA1Reset(&context);
    // Repeated short inputs test how partial blocks are joined: "a" arrives one byte at a time, a
    // million times.
    for (unsigned int i = 0; i < repeat; ++i) {
        SHA1Input(&context, reinterpret_cast<const unsigned char*>(message.data()),
                  static_cast<unsigned int>(message.size()));
    }
    EXPECT_EQ(SHA1Result(&context), 1);
    return digestText(&context);
}

// Padding adds one byte and an 8-byte length. After 56 bytes that makes 56 + 1 + 8 = 65, more than
// a 64-byte block, so a second block is needed.
TEST(Sha1, StandardVectors)
{
    EXPECT_EQ(sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // 56 bytes: the length no longer fits into the first block.
    EXPECT_EQ(sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(sha1("a", 1000000), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(sha1("0123456701234567012345670123456701234567012345670123456701234567", 10),
              "dea356a2cddd90c7a7ecedc5ebb563934f460452");
}

TEST(Sha1, InputAfterResultCorruptsTheContext)
{
    SHA1Context context;
    SHA1Reset(&context);
    const unsigned char abc[] = {'a', 'b', 'c'};
    SHA1Input(&context, abc, 3);
    ASSERT_EQ(SHA1Result(&context), 1);
    // A second result without new input gives the same digest.
    EXPECT_EQ(SHA1Result(&context), 1);
    EXPECT_EQ(digestText(&context), "a9993e364706816aba3e25717850c26c9cd0d89d");

    // Empty input adds nothing to the message, so it is accepted even after a result.
    SHA1Input(&context, abc, 0);
    EXPECT_EQ(SHA1Result(&context), 1);
    SHA1Input(&context, abc, 3);
    EXPECT_TRUE(context.corrupted);
    EXPECT_EQ(SHA1Result(&context), 0);

    SHA1Reset(&context);
    EXPECT_FALSE(context.corrupted);
}

TEST(Sha1, LengthOverflowCorrupts)
{
    SHA1Context context;
    SHA1Reset(&context);
    // The length is counted in bits across two 32-bit halves. One more byte adds 8: the low half
    // wraps from 0xFFFFFFF8 to 0 and its carry overflows the high half.
    context.lengthLow = 0xFFFFFFF8u;
    context.lengthHigh = 0xFFFFFFFFu;
    const unsigned char byte = 'x';
    SHA1Input(&context, &byte, 1);
    EXPECT_EQ(SHA1Result(&context), 0);
}

}  // namespace
