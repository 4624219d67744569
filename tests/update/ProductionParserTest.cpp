/*
 * Checks how a production XML becomes entries: which slots are kept, what values their fields get,
 * and how MAC text turns into bytes. The fixture wraps a test's slots in a whole document and
 * hands its path to a parser, while the log capture counts the errors reported. The MAC cases call
 * the conversion directly and need no file.
 */
#include "update/ProductionParser.h"

#include "app/LogCapture.h"
#include "update/TestPackage.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Mac = std::array<unsigned char, ProductionParser::kMacSize>;

// The MAC mixes upper and lower case digits and smdVariant is a small letter, so each slot built
// here exercises both cases. The extra text becomes the last children of the slot.
std::string slot(const std::string& ip, const std::string& serial, const std::string& extra = "")
{
    return "<slot><ip>" + ip + "</ip><partnumber>73405501</partnumber><serialnumber>" + serial +
           "</serialnumber><macaddress>00:1A:2b:3C:4d:5E</macaddress><hardwareVersion><major>1"
           "</major><minor>2</minor><smdVariant>c</smdVariant><thdVariant>A</thdVariant>"
           "<productVariant>A</productVariant><moddingVariant>B</moddingVariant>"
           "</hardwareVersion>" +
           extra + "</slot>";
}

class ProductionParserTest : public ::testing::Test
{
protected:
    std::string writeProduction(const std::string& body)
    {
        return package_.write("production.xml",
                              "<?xml version=\"1.0\"?>\n<production>" + body + "</production>\n");
    }

    LogCapture log_;
    TestPackage package_;
};

TEST_F(ProductionParserTest, ReadsEveryCompleteSlot)
{
    // Five slots and one foreign element go in; S1, S3 and S4 come out, at indexes 0, 1 and 2.
    const std::string path = writeProduction(
        slot("172.16.1.11", "S1") + "<comment/>" +
        "<slot><ip>172.16.1.12</ip><partnumber>1</partnumber></slot>" +
        slot("172.16.1.13", "S3",
             "<manufacturerName></manufacturerName><deviceName>Input 3</deviceName>") +
        slot("172.16.1.11", "S4") + slot("not an address", "S5"));
    const ProductionParser parser(path);
    const auto entries = parser.getProductionInformations();
    ASSERT_EQ(3u, entries.size());
    // Two lines: the slot without most of its elements, the one without an address.
    EXPECT_EQ(2, log_.count(";FormatError;0x00000000;Production XML is in wrong format!"));

    const PbUid2::PbUid2& first = entries[0].uid;
    EXPECT_EQ("172.16.1.11", entries[0].ipAddress.getAsString());
    EXPECT_EQ(73405501u, first.getPartNumber());
    EXPECT_STREQ("S1", first.getSerialNumber());
    ASSERT_EQ(1, first.getMacAddressCount());
    // The explicit length is needed because the address starts with a zero byte, which would
    // otherwise end the string at once.
    EXPECT_EQ(std::string("\x00\x1A\x2B\x3C\x4D\x5E", 6),
              std::string(first.getMacAddress(0), first.getMacAddressSize(0)));
    // The letter c is held as 2, so A counts as 0. The text form puts it first among the letters,
    // in upper case.
    EXPECT_EQ(2, first.getHwVersion().getSmdVariant());
    EXPECT_EQ("V12_CAAB", first.getHwVersion().toSttring());
    // Without the element the name falls back to this default; the second entry has the element
    // but empty, and keeps the empty string.
    EXPECT_STREQ("Brennix", first.getManufacturerName());
    EXPECT_FALSE(first.hasDeviceName());

    EXPECT_STREQ("", entries[1].uid.getManufacturerName());
    EXPECT_STREQ("Input 3", entries[1].uid.getDeviceName());

    // Of two slots with one address the first counts.
    EXPECT_STREQ(
        "S1", parser.getProductionInformation(IpV4Address(172, 16, 1, 11)).uid.getSerialNumber());
    EXPECT_STREQ(
        "S3", parser.getProductionInformation(IpV4Address(172, 16, 1, 13)).uid.getSerialNumber());
    // An unknown address gives a default entry, so a miss shows in the default address.
    const ProductionInformation none = parser.getProductionInformation(IpV4Address(172, 16, 1, 99));
    EXPECT_EQ(IpV4Address(), none.ipAddress);
    EXPECT_EQ(0u, none.uid.getPartNumber());
}

TEST_F(ProductionParserTest, AFileThatDoesNotLoadGivesNothing)
{
    // The slot is never closed, so the end tag of production does not match it and the document is
    // not well formed.
    const ProductionParser parser(writeProduction("<slot>"));
    EXPECT_TRUE(parser.getProductionInformations().empty());
    // Counted before the second parser is built, so both numbers belong to the first file alone.
    EXPECT_EQ(1, log_.count("ProductionParser["));
    EXPECT_EQ(1, log_.count(";ParseError;0x00000000;"));
    EXPECT_TRUE(
        ProductionParser(package_.folder() + "/missing.xml").getProductionInformations().empty());
    EXPECT_EQ(IpV4Address(),
              parser.getProductionInformation(IpV4Address(172, 16, 1, 11)).ipAddress);
}

TEST(ParseMacAddressTest, ReadsUpToTheFirstPartThatDoesNotMatch)
{
    const struct
    {
        const char* text;
        Mac bytes;
    } cases[] = {
        {"00:1A:2b:3C:4d:5E", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"ff:ff:ff:ff:ff:ff", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"01:02:zz:04:05:06", {0x01, 0x02, 0, 0, 0, 0}},
        {"01:02:03", {0x01, 0x02, 0x03, 0, 0, 0}},
        // Two digits at most: the third ends the read.
        {"123:45:67:89:ab:cd", {0x12, 0, 0, 0, 0, 0}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, ProductionParser::parseMacAddress(c.text)) << c.text;
    }
}

}  // namespace
