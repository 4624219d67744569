/*
 * Checks the value objects a firmware package option is made of, first alone and then together.
 * The date and version control tests pin which inputs are refused with code 1 and that a refused
 * call leaves earlier values in place. The package test fills the values, hands them to the
 * option, saves it into a 96-byte data storage and a separate 4-byte header storage, and loads the
 * data into a second option, so what it compares at the end has passed through the bytes.
 */
#include "identity/uid2/BuildJobInfo.h"
#include "identity/uid2/Date.h"
#include "identity/uid2/FileInfo.h"
#include "identity/uid2/FirmwarePackage.h"
#include "identity/uid2/Version.h"
#include "identity/uid2/VersionControlSystemInfo.h"
#include "support/RecordingStorage.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Uid2::Date;
using Uid2::VersionControlSystemInfo;
using Type = Uid2::VersionControlSystemInfoInterface::Type;

std::string text(const Date& date)
{
    char buffer[32];
    date.getAsString(buffer, sizeof(buffer));
    return buffer;
}

// The longest text, the MD5 one, takes 5 characters of prefix and 32 digits plus the terminator,
// 38 of the 64 bytes.
std::string text(const VersionControlSystemInfo& info)
{
    char buffer[64];
    info.getAsString(buffer, sizeof(buffer));
    return buffer;
}

TEST(Uid2Date, PartsOutOfRangeAreRefusedAndChangeNothing)
{
    // Pairs a setter call with a name for the failure message; each call holds one part just
    // outside its range.
    struct Case
    {
        const char* name;
        std::function<ErrorCode(Date&)> set;
    };
    const Case cases[] = {
        {"month 13", [](Date& d) { return d.setMonth(13); }},
        {"month 0", [](Date& d) { return d.setMonth(0); }},
        {"day 32", [](Date& d) { return d.setDay(32); }},
        {"day 0", [](Date& d) { return d.setDay(0); }},
        {"hour 24", [](Date& d) { return d.setHour(24); }},
        {"minute 60", [](Date& d) { return d.setMinute(60); }},
        // set checks every part before it changes any.
        {"set with hour 24", [](Date& d) { return d.set(1999, 1, 1, 24, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Date date;
        // All parts are set to values the refused calls do not use, so a partial change would show
        // in the text.
        ASSERT_FALSE(date.set(2024, 2, 29, 13, 45).hasError());
        EXPECT_EQ(c.set(date).getValue(), 1u);
        EXPECT_EQ(text(date), "29/02/2024 13:45");
    }
    // The year is not checked; the text is cut to the buffer.
    Date date;
    // 65000 is accepted as a year and printed with all five digits.
    EXPECT_FALSE(date.set(65000, 12, 31, 23, 59).hasError());
    EXPECT_EQ(text(date), "31/12/65000 23:59");
    char small[6];
    date.getAsString(small, sizeof(small));
    EXPECT_STREQ(small, "31/1");
}

TEST(Uid2VersionControl, OnlyTheValueOfItsTypeIsTaken)
{
    VersionControlSystemInfo info;
    EXPECT_EQ(text(info), "");
    ASSERT_FALSE(info.setType(Type::gitHash).hasError());
    // The type chosen first decides which value setter works: with gitHash, the revision and the
    // MD5 are both refused.
    EXPECT_EQ(info.setSvnRevision(5).getValue(), 1u);
    const unsigned char md5[16] = {};
    EXPECT_EQ(info.setArtifactoryMd5(md5).getValue(), 1u);
    const unsigned char hash[6] = {0xde, 0xad, 0xbe, 0xef, 0x01, 0x02};
    ASSERT_FALSE(info.setGitHash(hash).hasError());
    EXPECT_EQ(text(info), "GIT: deadbeef0102");
    // Filled beforehand to show that the refused getter does not write to its output.
    uint32_t revision = 9;
    EXPECT_EQ(info.getSvnRevision(&revision).getValue(), 1u);
    EXPECT_EQ(revision, 9u);

    // Changing the type opens the matching setter, and the text follows the new type.
    ASSERT_FALSE(info.setType(Type::svnRevision).hasError());
    ASSERT_FALSE(info.setSvnRevision(4711).hasError());
    EXPECT_EQ(text(info), "SVN: 4711");
}

// What the setters put into the option's 96 bytes reads back whole through
// storage.
TEST(Uid2FirmwarePackage, ItsValuesSurviveTheStorage)
{
    Uid2::Options::FirmwarePackage package;
    Uid2::Version version;
    version.setMajor(2).ignoreErrorCheck();
    version.setMinor(1).ignoreErrorCheck();
    version.setHotfix(7).ignoreErrorCheck();
    version.setRc(3).ignoreErrorCheck();
    // The raw word has the major version in its lowest byte, then minor, hotfix and rc: 2, 1, 7, 3
    // give 0x03070102.
    EXPECT_EQ(version.getRawVersion(), 0x03070102u);
    Date date;
    date.set(2024, 2, 29, 13, 45).ignoreErrorCheck();
    Uid2::FileInfo file;
    file.setLength(123456).ignoreErrorCheck();
    VersionControlSystemInfo vcs;
    // Must come before setArtifactoryMd5, which is refused under another type; the ignored result
    // would hide that until the final comparison.
    vcs.setType(Type::artifactoryMd5).ignoreErrorCheck();
    unsigned char md5[16];
    for (unsigned int i = 0; i < 16; ++i) {
        // Gives 0x00, 0x11 up to 15 * 17 = 0xFF, so a swapped or lost byte changes the text.
        md5[i] = static_cast<unsigned char>(i * 17);
    }
    vcs.setArtifactoryMd5(md5).ignoreErrorCheck();
    Uid2::BuildJobInfo job;
    job.setJobNumber(99).ignoreErrorCheck();
    // Longer than its field on purpose; the first 36 characters are kept.
    job.setJobName("a job name that is longer than the thirty-six bytes it has").ignoreErrorCheck();
    job.setReferenceName("main").ignoreErrorCheck();
    ASSERT_FALSE(package.setVersion(&version).hasError());
    ASSERT_FALSE(package.setDate(&date).hasError());
    ASSERT_FALSE(package.setFileInfo(&file).hasError());
    ASSERT_FALSE(package.setVersionControlSystemInfo(&vcs).hasError());
    ASSERT_FALSE(package.setBuildJobInfo(&job).hasError());

    RecordingStorage data(96, 0);
    RecordingStorage headerStorage(4, 0);
    Uid2::Option::HeaderAccessor header(&headerStorage);
    ASSERT_FALSE(package.save(&data, &header).hasError());
    // Id 10, short data 0 and the length 96, low byte first. The header has its own storage, so
    // the data starts at offset 0 of the other one.
    EXPECT_EQ(headerStorage.at(0, 4), (std::vector<uint8_t>{10, 0, 96, 0}));
    EXPECT_EQ(data.at(9, 1), std::vector<uint8_t>{0x07});  // presence flags

    // A second object, so no value can come from the one that was saved.
    Uid2::Options::FirmwarePackage loaded;
    ASSERT_FALSE(loaded.load(&data).hasError());
    Uid2::Version readVersion;
    Date readDate;
    Uid2::FileInfo readFile;
    VersionControlSystemInfo readVcs;
    Uid2::BuildJobInfo readJob;
    ASSERT_FALSE(loaded.getVersion(&readVersion).hasError());
    ASSERT_FALSE(loaded.getDate(&readDate).hasError());
    ASSERT_FALSE(loaded.getFileInfo(&readFile).hasError());
    ASSERT_FALSE(loaded.getVersionControlSystemInfo(&readVcs).hasError());
    ASSERT_FALSE(loaded.getBuildJobInfo(&readJob).hasError());
    EXPECT_EQ(readVersion.getRawVersion(), 0x03070102u);
    EXPECT_EQ(text(readDate), "29/02/2024 13:45");
    uint32_t length = 0;
    readFile.getLength(&length).ignoreErrorCheck();
    EXPECT_EQ(length, 123456u);
    EXPECT_EQ(text(readVcs), "MD5: 00112233445566778899aabbccddeeff");
    // Larger than the 36 stored characters, which fill their field completely; the string read
    // back still needs a terminator behind them.
    char name[64];
    readJob.getJobName(name, sizeof(name)).ignoreErrorCheck();
    EXPECT_EQ(
        std::string(name),
        std::string("a job name that is longer than the thirty-six bytes it has").substr(0, 36));
    // Reuses the buffer that holds the long job name, so the match also needs a terminator right
    // after "main".
    readJob.getReferenceName(name, sizeof(name)).ignoreErrorCheck();
    EXPECT_STREQ(name, "main");

    // A storage that cannot be read leaves the option as it was, with 1.
    RecordingStorage tooSmall(10, 0);
    // Ten bytes cannot supply the 96 the option reads.
    EXPECT_EQ(loaded.load(&tooSmall).getValue(), 1u);
}

}  // namespace
