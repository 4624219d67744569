/*
 * Checks a board version held in 32 bits, one byte for each of its four numbers with the first in
 * the top byte. One table drives parsing, packing and formatting together, so a text, its packed
 * value and its normal form are checked side by side. The second test covers the nightly rule and
 * the comparisons, which also accept a plain text.
 */
#include "boards/ZarnVersion.h"

#include <gtest/gtest.h>

namespace {

TEST(ZarnVersionTest, ReadsAndWritesTheTextForm)
{
    const struct
    {
        const char* text;
        // Only the low byte of a number is kept: 300 is 0x12C, so 0x2C is stored and reads back as
        // 44.
        uint32_t packed;
        const char* formatted;
    } cases[] = {
        {"v1.2.3b4", 0x01020304, "v1.2.3b4"},
        {"V1.2.3B4", 0x01020304, "v1.2.3b4"},
        // Any one character separates the numbers.
        {"v1x2x3b4", 0x01020304, "v1.2.3b4"},
        {"v300.0.0b1", 0x2C000001, "v44.0.0b1"},
        {"v256.1.0b0", 0x00010000, "v0.1.0b0"},
        // Only the whole text counts.
        {"v1.2.3b4 ", 0, "v0.0.0b0"},
        {" v1.2.3b4", 0, "v0.0.0b0"},
        {"v1.2.3", 0, "v0.0.0b0"},
        {"1.2.3b4", 0, "v0.0.0b0"},
        {"", 0, "v0.0.0b0"},
        // A group that needs more than 31 bits is no version at all.
        {"v1.2.3b2147483647", 0x010203FF, "v1.2.3b255"},
        {"v1.2.3b2147483648", 0, "v0.0.0b0"},
        {"v99999999999.2.3b4", 0, "v0.0.0b0"},
    };
    for (const auto& c : cases) {
        const ZarnVersion version{std::string(c.text)};
        EXPECT_EQ(version.getVersionData(), c.packed) << c.text;
        EXPECT_EQ(version.getVersionAsFormattedString(), c.formatted) << c.text;
    }
    EXPECT_EQ(ZarnVersion(2, 5, 1, 0).getVersionAsFormattedString(), "v2.5.1b0");
}

TEST(ZarnVersionTest, TellsNightlyPackagesAndOrdersByThePackedValue)
{
    // The last number 0 makes v1.2.3b0 nightly but not v1.2.255b0, and 255.255 at the end counts
    // after 0.0 but not after 1.0.
    for (const char* nightly : {"v1.2.3b0", "v0.0.255b255", "v0.0.0b0", "nonsense"}) {
        EXPECT_TRUE(ZarnVersion(std::string(nightly)).isNightly()) << nightly;
    }
    for (const char* release : {"v1.2.255b0", "v1.0.255b255", "v1.2.3b4"}) {
        EXPECT_FALSE(ZarnVersion(std::string(release)).isNightly()) << release;
    }
    // 0x010A0000 is above 0x01090007, although "v1.9" sorts after "v1.10" as text.
    EXPECT_GT(ZarnVersion(std::string("v1.10.0b0")), ZarnVersion(std::string("v1.9.0b7")));
    EXPECT_GT(ZarnVersion(std::string("v2.0.0b0")), std::string("v1.255.255b255"));
    EXPECT_NE(ZarnVersion(1, 0, 0, 1), ZarnVersion(1, 0, 0, 2));
    // A text that does not parse compares as zero.
    EXPECT_GT(ZarnVersion(0, 0, 0, 1), std::string("junk"));
    EXPECT_EQ(ZarnVersion(), std::string("junk"));
    ZarnVersion assigned;
    assigned = std::string("v3.1.4b1");
    EXPECT_EQ(assigned, ZarnVersion(3, 1, 4, 1));
}

}  // namespace
