/*
 * Exercises a hardware version made of two numbers and four variants, and the text built from
 * them. The parts sit in a message that is owned or wrapped, wider there than the eight bits the
 * getters return. Equality compares what the getters read, so unset and zero are the same, while
 * the has-methods still tell them apart.
 */
#include "identity/PbHwVersion.h"

#include <gtest/gtest.h>

namespace {

using PbUid2::PbHwVersion;

struct TextCase
{
    unsigned char major, minor, smd, thd, product, modding;
    const char* text;
};

TEST(PbHwVersion, ItsTextIsTheNumbersAndOneLetterPerVariant)
{
    // The numbers are joined without a separator, so 10 and 2 give V102. Each variant is added to
    // 'A' in eight bits: 65 + 200 = 265, less 256 leaves 9, the \x09 in the last row.
    const TextCase cases[] = {
        {1, 2, 0, 0, 0, 0, "V12_AAAA"},
        {10, 2, 0, 0, 0, 0, "V102_AAAA"},
        {1, 2, 3, 0, 0, 0, "V12_DAAA"},
        {1, 0, 2, 0, 0, 1, "V10_CAAB"},
        {0, 0, 0, 1, 2, 3, "V00_ABCD"},
        // 'A' plus 200 wraps past 255.
        {1, 2, 200, 0, 0, 0,
         "V12_\x09"
         "AAA"},
    };
    for (const TextCase& c : cases) {
        PbHwVersion version;
        version.setMajorVersion(c.major);
        version.setMinorVersion(c.minor);
        version.setSmdVariant(c.smd);
        version.setThdVariant(c.thd);
        version.setProductVariant(c.product);
        version.setModdingVariant(c.modding);
        EXPECT_EQ(version.toSttring(), c.text);
    }
    EXPECT_EQ(PbHwVersion().toSttring(), "V00_AAAA");
}

TEST(PbHwVersion, AnUnsetVariantEqualsZero)
{
    PbHwVersion unset;
    PbHwVersion zero;
    zero.setSmdVariant(0);
    EXPECT_TRUE(unset == zero);
    // Comparing with a pointer compares the value behind it, and a null pointer equals nothing.
    EXPECT_TRUE(unset == &zero);
    EXPECT_FALSE(unset.hasSmdVariant());
    EXPECT_TRUE(zero.hasSmdVariant());
    zero.setModdingVariant(1);
    EXPECT_FALSE(unset == zero);
    EXPECT_FALSE(unset == static_cast<const PbHwVersion*>(nullptr));
}

TEST(PbHwVersion, PartsAreReadAsEightBits)
{
    Brennix::Uid2::HwVersion message;
    // Only the low byte survives reading: 0x102 becomes 2 and 0x1FF becomes 0xFF.
    message.set_majorversion(0x102);
    message.set_thdvariant(0x1FF);
    PbHwVersion version(&message);
    EXPECT_EQ(version.getMajorVersion(), 2);
    EXPECT_EQ(version.getThdVariant(), 0xFF);
}

TEST(PbHwVersion, BothAssignmentsCopyWhole)
{
    Brennix::Uid2::HwVersion message;
    PbHwVersion view(&message);
    view.setSmdVariant(4);
    PbHwVersion source;
    source.setMajorVersion(1);
    view = source;
    EXPECT_EQ(message.majorversion(), 1u);
    // The variant set earlier through the view is gone, so assignment replaces and does not merge.
    EXPECT_FALSE(message.has_smdvariant());
    source.setMinorVersion(7);
    view = &source;
    EXPECT_EQ(message.minorversion(), 7u);
    // A null source leaves the message as it was.
    view = static_cast<const PbHwVersion*>(nullptr);
    EXPECT_EQ(message.minorversion(), 7u);
}

}  // namespace
