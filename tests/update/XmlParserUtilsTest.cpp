/*
 * Feeds small XML texts to the version file readers and checks the records, ids and fault messages
 * they return. The reading functions are lenient: an absent or incomplete part yields an empty
 * record or zeros instead of an error, so the tests look at the has... methods as well as at the
 * values. findVersionRecordFault is the strict counterpart, which names the first number that
 * cannot be read or does not fit its field.
 */
#include "update/XmlParserUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The document keeps its own copy of the text, so callers may pass a temporary. Malformed test
// input is reported together with the text, but the test still continues.
pugi::xml_document parse(const std::string& text)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(text.c_str())) << text;
    return document;
}

// Only direct children count: "b" exists in the document, yet not directly below its root, so the
// last check is false. One missing name among several is enough for false.
TEST(XmlParserUtilsTest, TellsWhetherEveryNamedChildExists)
{
    const pugi::xml_document document = parse("<a><b/><c>x</c></a>");
    EXPECT_TRUE(XmlParserUtils::isAllNodeExists(document, "a"));
    EXPECT_TRUE(XmlParserUtils::isAllNodeExists(document.child("a"), "b", "c"));
    EXPECT_FALSE(XmlParserUtils::isAllNodeExists(document.child("a"), "b", "d", "c"));
    EXPECT_FALSE(XmlParserUtils::isAllNodeExists(document, "b"));
}

TEST(XmlParserUtilsTest, ReadsAFullRecord)
{
    const pugi::xml_document document = parse(
        "<packageVersion><version><major>1</major><minor>258</minor><hotfix>3</hotfix>"
        "<rc>4</rc></version>"
        "<date><year>2020</year><month>3</month><day>5</day><hour>9</hour><minute>7</minute></date>"
        "<versionControlSystem><type>GIT_HASH</type><value>5a3f</value></versionControlSystem>"
        "<buildJob><jobName>nightly</jobName><jobNumber>42</jobNumber></buildJob>"
        "<referenceName>main</referenceName></packageVersion>");
    // The record type is a template argument: the package's record here, the firmware's in the
    // tests below. The caller passes the element that holds the parts, not the document.
    const auto version = XmlParserUtils::parseFirmwareVersion<PbUid2::PbPackageVersion>(
        document.child("packageVersion"));
    EXPECT_EQ(1, version.getMajorVersion());
    EXPECT_EQ(2, version.getMinorVersion());  // 258 modulo 256
    EXPECT_EQ(3, version.getHotfixNumber());
    EXPECT_EQ(4, version.getRcNumber());
    ASSERT_TRUE(version.hasDateOfUpdate());
    EXPECT_EQ(2020, version.getDateOfUpdate().getYear());
    EXPECT_EQ(3, version.getDateOfUpdate().getMonth());
    EXPECT_EQ(5, version.getDateOfUpdate().getDay());
    EXPECT_EQ(9, version.getDateOfUpdate().getHour());
    EXPECT_EQ(7, version.getDateOfUpdate().getMinute());
    ASSERT_TRUE(version.hasGitHash());
    EXPECT_EQ(0x5a3fu, version.getGitHash());
    ASSERT_TRUE(version.hasBuildJob());
    EXPECT_STREQ("nightly", version.getBuildJob().getJobName());
    EXPECT_EQ(42u, version.getBuildJob().getJobNumber());
    EXPECT_STREQ("main", version.getReferenceName());
}

// The version child acts as a gate for the whole record, and its four numbers are taken together
// or not at all.
TEST(XmlParserUtilsTest, ReadsWhatIsThereAndLeavesTheRestEmpty)
{
    // Without a version child nothing else is read either.
    pugi::xml_document document = parse(
        "<r><date><year>2020</year><month>3</month><day>5</day><hour>9</hour>"
        "<minute>7</minute></date><buildJob><jobName>x</jobName><jobNumber>1</jobNumber>"
        "</buildJob></r>");
    auto version =
        XmlParserUtils::parseFirmwareVersion<PbUid2::PbFirmwareVersion>(document.child("r"));
    EXPECT_FALSE(version.hasDateOfUpdate());
    EXPECT_FALSE(version.hasBuildJob());
    EXPECT_EQ("v0.0.0b0", version.toString());

    // A version missing rc is 0; an incomplete date is still set, empty.
    document = parse(
        "<r><version><major>1</major><minor>2</minor><hotfix>3</hotfix></version>"
        "<date><year>2020</year></date>"
        "<versionControlSystem><type>SVN_REVISION</type></versionControlSystem></r>");
    // Major, minor and hotfix are present, but without rc they are dropped too: v0.0.0b0 and not
    // v1.2.3b0.
    version = XmlParserUtils::parseFirmwareVersion<PbUid2::PbFirmwareVersion>(document.child("r"));
    EXPECT_EQ("v0.0.0b0", version.toString());
    // An incomplete date is treated differently from a missing one: it counts as set, but its year
    // stays 0 although the file says 2020.
    ASSERT_TRUE(version.hasDateOfUpdate());
    EXPECT_EQ(0, version.getDateOfUpdate().getYear());
    // A type without a value sets no id of either kind.
    EXPECT_FALSE(version.hasSvnRevision());
    EXPECT_FALSE(version.hasGitHash());
}

TEST(XmlParserUtilsTest, SetsTheVersionControlIdByItsType)
{
    // The Subversion field takes 32 bits, so hexadecimal 100000010, which needs 33, leaves 0x10. A
    // git value of 1 and sixteen zeros is 2^64, one more than 64 bits can hold, and sets nothing.
    const struct
    {
        const char* type;
        const char* value;
        bool git;
        bool svn;
        unsigned long long id;
    } cases[] = {
        {"svn_revision", "1f", false, true, 0x1f},
        {"SVN_REVISION", "100000010", false, true, 0x10},  // the low 32 bits
        {"GIT_HASH", "5a3f", true, false, 0x5a3f},
        {"ARTIFACTORY", "abc", true, false, 0xabc},
        {"GIT_HASH", "not hex", false, false, 0},
        {"GIT_HASH", "10000000000000000", false, false, 0},
    };
    for (const auto& c : cases) {
        const pugi::xml_document document =
            parse(std::string("<r><version><major>1</major><minor>0</minor><hotfix>0</hotfix>"
                              "<rc>1</rc></version><versionControlSystem><type>") +
                  c.type + "</type><value>" + c.value + "</value></versionControlSystem></r>");
        const auto version =
            XmlParserUtils::parseFirmwareVersion<PbUid2::PbFirmwareVersion>(document.child("r"));
        EXPECT_EQ(c.git, version.hasGitHash()) << c.type << " " << c.value;
        EXPECT_EQ(c.svn, version.hasSvnRevision()) << c.type << " " << c.value;
        // Rows that expect no id go through the Subversion getter, which must give 0 while unset.
        EXPECT_EQ(c.id, c.git ? version.getGitHash() : version.getSvnRevision()) << c.value;
    }
}

// The search runs in document order, not by depth: the deeply nested app.bin with major 2 comes
// before the top-level one with major 9 and wins.
TEST(XmlParserUtilsTest, FindsAVersionFileEntryByNameAtAnyDepth)
{
    const pugi::xml_document document = parse(
        "<package><file><name>other.bin</name></file>"
        "<group><deeper><file><name>app.bin</name><firmwareVersion><version><major>2</major>"
        "<minor>0</minor><hotfix>0</hotfix><rc>1</rc></version></firmwareVersion></file></deeper>"
        "</group><file><name>app.bin</name><firmwareVersion><version><major>9</major>"
        "<minor>0</minor><hotfix>0</hotfix><rc>1</rc></version></firmwareVersion></file>"
        "<file><name>bare.bin</name></file></package>");
    EXPECT_EQ("v2.0.0b1", XmlParserUtils::getFirmwareVersion(document, "app.bin").toString());
    // An entry that is found but has no firmwareVersion gives the same empty version as a name
    // that is not found. The next check shows that names are compared with their case.
    EXPECT_EQ("v0.0.0b0", XmlParserUtils::getFirmwareVersion(document, "bare.bin").toString());
    EXPECT_EQ("v0.0.0b0", XmlParserUtils::getFirmwareVersion(document, "App.bin").toString());
    EXPECT_EQ("v0.0.0b0", XmlParserUtils::getFirmwareVersion(document, "missing").toString());
    // A package version only at package/packageVersion.
    EXPECT_FALSE(XmlParserUtils::getPackageVersion(document).hasRcNumber());
}

TEST(XmlParserUtilsTest, FindsAnEntryUnderDeepNestingWithoutRecursion)
{
    std::string text;
    // Deep enough that a search calling itself once per level would risk running out of stack; the
    // entry sits below all the levels, so the search has to go through each of them.
    constexpr int kDepth = 100000;
    for (int i = 0; i < kDepth; ++i) {
        text += "<g>";
    }
    text +=
        "<file><name>deep.bin</name><firmwareVersion><version><major>3</major><minor>1</minor>"
        "<hotfix>0</hotfix><rc>2</rc></version></firmwareVersion></file>";
    for (int i = 0; i < kDepth; ++i) {
        text += "</g>";
    }
    const pugi::xml_document document = parse(text);
    EXPECT_EQ("v3.1.0b2", XmlParserUtils::getFirmwareVersion(document, "deep.bin").toString());
}

TEST(XmlParserUtilsTest, ReadsAHardwareVersion)
{
    pugi::xml_document document = parse(
        "<h><major>12</major><minor>3</minor><smdVariant>c</smdVariant>"
        "<thdVariant>A</thdVariant><productVariant>bx</productVariant>"
        "<moddingVariant></moddingVariant></h>");
    // Variant letters become numbers counted from a, in either case: "c" gives 2, "A" gives 0.
    // Only the first letter of "bx" counts, giving 1.
    PbUid2::PbHwVersion version = XmlParserUtils::parseHardwareVersion(document.child("h"));
    EXPECT_EQ(12, version.getMajorVersion());
    EXPECT_EQ(3, version.getMinorVersion());
    EXPECT_EQ(2, version.getSmdVariant());
    EXPECT_EQ(0, version.getThdVariant());
    EXPECT_EQ(1, version.getProductVariant());
    // An empty variant therefore reads the same as variant "a".
    EXPECT_EQ(0, version.getModdingVariant());  // an empty variant

    // With some of the variants missing, nothing is taken over, not even the major and minor that
    // are there.
    document = parse("<h><major>12</major><minor>3</minor><smdVariant>c</smdVariant></h>");
    version = XmlParserUtils::parseHardwareVersion(document.child("h"));
    EXPECT_EQ(0, version.getMajorVersion());
    EXPECT_FALSE(version.hasSmdVariant());
}

// A version record's number that does not read as one, or lies outside its
// field, is the file's fault; where a number is missing the readers fall
// back, and that is none.
TEST(XmlParserUtilsTest, FindsTheFirstVersionNumberThatIsNone)
{
    struct Case
    {
        // The inner XML of a packageVersion element; the loop adds the elements around it.
        const char* record;
        // The message up to its position, or an empty text where the record has no fault.
        const char* fault;
    };
    // The first row puts several fields at their upper limits, with blanks and line breaks around
    // numbers and leading zeros in the hash, all of which pass. A blank inside a number does not.
    // The row with both a bad major and a bad minor expects only the major, as the search stops at
    // the first fault.
    const Case cases[] = {
        {"<version><major> 1 </major><minor>255</minor><hotfix>0</hotfix><rc>\n7\n</rc>"
         "</version><date><year>65535</year><month>12</month><day>1</day><hour>0</hour>"
         "<minute>59</minute></date><buildJob><jobName>x</jobName>"
         "<jobNumber>4294967295</jobNumber></buildJob><versionControlSystem><type>GIT_HASH"
         "</type><value>00ffffffffffffffff</value></versionControlSystem>",
         ""},
        {"<version><major>1</major></version><date><year>2020</year></date>", ""},
        {"<version><major>x</major><minor>-1</minor></version>",
         "major \"x\" is not a number from 0 to 255"},
        {"<version><minor>-1</minor></version>", "minor \"-1\" is not a number from 0 to 255"},
        {"<version><hotfix>256</hotfix></version>", "hotfix \"256\" is not a number from 0 to 255"},
        {"<version><rc/></version>", "rc \"\" is not a number from 0 to 255"},
        {"<version><rc>1 2</rc></version>", "rc \"1 2\" is not a number from 0 to 255"},
        {"<version><rc>99999999999999999999999</rc></version>",
         "rc \"99999999999999999999999\" is not a number from 0 to 255"},
        {"<date><year>65536</year></date>", "year \"65536\" is not a number from 0 to 65535"},
        {"<date><minute>0x10</minute></date>", "minute \"0x10\" is not a number from 0 to 255"},
        {"<buildJob><jobNumber>4294967296</jobNumber></buildJob>",
         "jobNumber \"4294967296\" is not a number from 0 to 4294967295"},
        {"<versionControlSystem><value>5a3g</value></versionControlSystem>",
         "value \"5a3g\" is not a hexadecimal number of 64 bits"},
    };
    for (const Case& c : cases) {
        // The root is called p here, so the fault search does not depend on a root named package.
        const std::string text =
            std::string("<p><packageVersion>") + c.record + "</packageVersion></p>";
        const pugi::xml_document document = parse(text);
        const std::string fault = XmlParserUtils::findVersionRecordFault(document);
        // A record without a fault has no position to check, so the rest of the loop is skipped.
        if (c.fault[0] == '\0') {
            EXPECT_EQ("", fault) << c.record;
            continue;
        }
        // The fault ends with where the element begins in the file.
        const std::size_t at = fault.rfind(" at ");
        ASSERT_NE(std::string::npos, at) << fault;
        EXPECT_EQ(c.fault, fault.substr(0, at)) << c.record;
        // Skips the four characters of " at " to reach the number, an offset into the XML text
        // counted from 0.
        const std::size_t offset = std::stoul(fault.substr(at + 4));
        const std::string name = std::string(c.fault).substr(0, std::string(c.fault).find(' '));
        // The offset points at the element's name, just behind its bracket. For the row with the
        // empty rc, the three opening tags take 3 + 16 + 9 = 28 characters, the bracket is at 28
        // and the name at 29.
        EXPECT_EQ(0u, text.compare(offset, name.size(), name)) << fault << " in " << text;
    }
}

// Every record of the file counts, the images' ones at any depth too, and
// nothing outside the records does.
TEST(XmlParserUtilsTest, LooksAtEveryVersionRecordOfTheFile)
{
    // The major with value x lies below "other" and not in a version record, so it must not be
    // reported.
    const pugi::xml_document good = parse(
        "<package><packageVersion><version><major>1</major></version></packageVersion>"
        "<group><file><name>a.bin</name><firmwareVersion><version><rc>2</rc></version>"
        "</firmwareVersion></file></group><other><major>x</major></other></package>");
    EXPECT_EQ("", XmlParserUtils::findVersionRecordFault(good));
    const pugi::xml_document bad = parse(
        "<package><packageVersion><version><major>1</major></version></packageVersion>"
        "<group><file><name>a.bin</name><firmwareVersion><version><rc>two</rc></version>"
        "</firmwareVersion></file></group></package>");
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the offset after " at " open.
    EXPECT_EQ(0u, XmlParserUtils::findVersionRecordFault(bad).rfind(
                      "rc \"two\" is not a number from 0 to 255 at ", 0));
}

}  // namespace
