// What a package version and a firmware version share: the rules for a
// value without a message, the version-control choice, the views of the
// date and the build job, copies and assignment.
#include "Uid2TestSupport.h"
#include "identity/PbFirmwareVersion.h"
#include "identity/PbPackageVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using PbUid2::PbBuildJob;
using PbUid2::PbDate;
using PbUid2::PbFirmwareVersion;
using PbUid2::PbPackageVersion;
using uid2_test::encode;
using uid2_test::hex;

// Maps a value class to the message type it wraps, so that one fixture can declare both. A further
// value class in the type list needs a specialisation here, because the primary template has no
// definition.
template <class Value>
struct MessageOf;
template <>
struct MessageOf<PbPackageVersion>
{
    using type = Brennix::Uid2::PackageVersion;
};
template <>
struct MessageOf<PbFirmwareVersion>
{
    using type = Brennix::Uid2::FirmwareVersion;
};

// Gives each test a message and a value wrapping it, so a test can write on one side and check the
// other.
template <class Value>
class PbVersionValueTest : public ::testing::Test
{
protected:
    using Message = typename MessageOf<Value>::type;
    Message message_;
    // Declared after the message because members are built in order and destroyed in reverse: the
    // message has to exist before it is wrapped and outlive the value.
    Value wrapped_{&message_};
};

using VersionValues = ::testing::Types<PbPackageVersion, PbFirmwareVersion>;
// Runs every TYPED_TEST below once for each listed value class.
TYPED_TEST_SUITE(PbVersionValueTest, VersionValues);

const unsigned char kMd5[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TYPED_TEST(PbVersionValueTest, WithoutAMessageItReadsDefaultsAndIgnoresEveryChange)
{
    TypeParam none(nullptr);
    none.setMajorVersion(3);
    none.setHotfixNumber(1);
    none.setGitHash(5);
    none.setMd5Sum(kMd5);
    none.setReferenceName("x");
    PbDate date;
    date.set(2020, 2, 3);
    none.setDateOfUpdate(&date);
    EXPECT_EQ(none.getMajorVersion(), 0);
    EXPECT_FALSE(none.hasHotfixNumber());
    EXPECT_FALSE(none.hasGitHash());
    EXPECT_FALSE(none.hasMd5Sum());
    EXPECT_STREQ(none.getReferenceName(), "");
    EXPECT_FALSE(none.hasDateOfUpdate());
    // The views come back without a message as well, so chained reads and writes on them stay
    // harmless.
    EXPECT_FALSE(none.getDateOfUpdate().holdsMessage());
    EXPECT_FALSE(none.getBuildJob().holdsMessage());
    EXPECT_TRUE(none == TypeParam(nullptr));
}

TYPED_TEST(PbVersionValueTest, NumbersAreCutToTheirInterfaceWidth)
{
    // The message fields are wider than the getters: 0x1234 is cut to 0x34 and 0x101 to 1, while
    // the length keeps all 32 bits.
    this->message_.set_majorversion(0x1234);
    this->message_.set_hotfixnumber(0x101);
    this->message_.set_length(0xFFFFFFFF);
    EXPECT_EQ(this->wrapped_.getMajorVersion(), 0x34);
    EXPECT_EQ(this->wrapped_.getHotfixNumber(), 1);
    EXPECT_EQ(this->wrapped_.getLength(), 0xFFFFFFFFu);
    EXPECT_FALSE(this->wrapped_.hasRcNumber());
    EXPECT_EQ(this->wrapped_.getRcNumber(), 0);
}

TYPED_TEST(PbVersionValueTest, SettingAVersionControlMemberDropsTheOthers)
{
    TypeParam& v = this->wrapped_;
    v.setSvnRevision(7);
    v.setGitHash(5);
    // The case value is the field number of the member that is set. Git hash is field 7, as its
    // tag byte 0x38 = 7 * 8 also shows in the encoding test at the end.
    EXPECT_EQ(this->message_.versionControlSystem_case(), 7);
    EXPECT_FALSE(v.hasSvnRevision());
    // The dropped member reads as 0, so only its has-method tells it from a stored revision 0.
    EXPECT_EQ(v.getSvnRevision(), 0u);
    EXPECT_EQ(v.getGitHash(), 5u);

    // A null sum leaves another member alone.
    v.setMd5Sum(nullptr);
    EXPECT_TRUE(v.hasGitHash());
    v.setMd5Sum(kMd5);
    EXPECT_FALSE(v.hasGitHash());
    ASSERT_TRUE(v.hasMd5Sum());
    EXPECT_EQ(v.getMd5SumSize(), 16u);
    EXPECT_EQ(std::memcmp(v.getMd5Sum(), kMd5, 16), 0);
    // Now the sum is the active member, so null clears it and the choice becomes empty, with case
    // 0. With the git hash active the same call did nothing.
    v.setMd5Sum(nullptr);
    EXPECT_FALSE(v.hasMd5Sum());
    EXPECT_EQ(this->message_.versionControlSystem_case(), 0);
    // An absent sum still gives a readable empty text and not a null pointer.
    EXPECT_STREQ(reinterpret_cast<const char*>(v.getMd5Sum()), "");
    // All 64 bits have to survive, so the hash must not pass through a narrower type.
    v.setGitHash(0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(v.getGitHash(), 0xFFFFFFFFFFFFFFFFull);
}

TYPED_TEST(PbVersionValueTest, ANullReferenceNameClearsIt)
{
    this->wrapped_.setReferenceName("x");
    EXPECT_TRUE(this->wrapped_.hasReferenceName());
    // Null clears this text, unlike the identity record's setters, where null leaves the old text
    // in place.
    this->wrapped_.setReferenceName(nullptr);
    EXPECT_FALSE(this->wrapped_.hasReferenceName());
    EXPECT_STREQ(this->wrapped_.getReferenceName(), "");
}

TYPED_TEST(PbVersionValueTest, ReadingAnAbsentDateOrJobCreatesNothing)
{
    PbDate date = this->wrapped_.getDateOfUpdate();
    EXPECT_EQ(date.getYear(), 0);
    EXPECT_FALSE(date.hasHour());
    // The view of an absent date is not tied to the version, so this write gets lost. Changing an
    // absent date takes setDateOfUpdate.
    date.setYear(2020);
    EXPECT_FALSE(this->wrapped_.hasDateOfUpdate());
    PbBuildJob job = this->wrapped_.getBuildJob();
    job.setJobNumber(3);
    EXPECT_FALSE(this->wrapped_.hasBuildJob());
    // An empty encoding proves that neither the reads nor the lost writes created a sub-message.
    EXPECT_EQ(encode(this->message_), "");
}

TYPED_TEST(PbVersionValueTest, APresentDateIsWrittenThroughItsView)
{
    PbDate date;
    date.set(2020, 2, 3, 4, 5);
    this->wrapped_.setDateOfUpdate(&date);
    ASSERT_TRUE(this->wrapped_.hasDateOfUpdate());
    // With a date present the view refers to the stored one, so the year changes in the message,
    // while the local date that was copied in keeps 2020.
    this->wrapped_.getDateOfUpdate().setYear(2021);
    EXPECT_EQ(this->message_.dateofupdate().year(), 2021u);
    EXPECT_EQ(date.getYear(), 2020);

    // A full copy: parts absent in the given date become absent.
    PbDate dayOnly;
    dayOnly.setDay(9);
    this->wrapped_.setDateOfUpdate(&dayOnly);
    EXPECT_FALSE(this->message_.dateofupdate().has_year());
    EXPECT_FALSE(this->wrapped_.getDateOfUpdate().hasHour());
    EXPECT_EQ(this->wrapped_.getDateOfUpdate().getDay(), 9);

    // Its own date given back changes nothing.
    PbDate own = this->wrapped_.getDateOfUpdate();
    // Here source and target are the same sub-message. Clearing the target before copying would
    // wipe the day.
    this->wrapped_.setDateOfUpdate(&own);
    EXPECT_EQ(this->wrapped_.getDateOfUpdate().getDay(), 9);
}

TYPED_TEST(PbVersionValueTest, TheBuildJobIsCopiedIn)
{
    PbBuildJob job;
    job.set("nightly", 42);
    this->wrapped_.setBuildJob(&job);
    ASSERT_TRUE(this->wrapped_.hasBuildJob());
    EXPECT_EQ(this->wrapped_.getBuildJob().getJobNumber(), 42u);
    EXPECT_STREQ(this->wrapped_.getBuildJob().getJobName(), "nightly");
    // 08 2A is field 1 with the number 42, and 12 07 is field 2 with seven bytes of text,
    // "nightly".
    EXPECT_EQ(hex(encode(this->message_.buildjob())), "08 2A 12 07 6E 69 67 68 74 6C 79");
}

TYPED_TEST(PbVersionValueTest, EqualityReadsThroughTheGettersAndSkipsTheMd5Sum)
{
    TypeParam a;
    TypeParam b;
    a.setMajorVersion(1);
    b.setMajorVersion(1);
    b.setHotfixNumber(0);
    // One hotfix number is unset and the other is a stored 0. Both read as 0, so the values are
    // equal.
    EXPECT_TRUE(a == b);
    a.setMd5Sum(kMd5);
    // Only one side has a sum and the result is still equal, so equality cannot be used to detect
    // a changed sum.
    EXPECT_TRUE(a == b);
    b.setReferenceName("r");
    EXPECT_FALSE(a == b);
    a.setReferenceName("r");
    PbDate date;
    date.set(2020, 1, 1);
    a.setDateOfUpdate(&date);
    EXPECT_FALSE(a == b);
    b.setDateOfUpdate(&date);
    EXPECT_TRUE(a == b);
    // The date was copied into each value separately, so a change through b's view does not reach
    // a.
    b.getDateOfUpdate().setMinute(1);
    EXPECT_FALSE(a == b);
}

TYPED_TEST(PbVersionValueTest, ACopyOwnsItsMessageAndAssignmentWritesThrough)
{
    this->wrapped_.setMajorVersion(4);
    this->wrapped_.setReferenceName("keep");
    TypeParam copy(this->wrapped_);
    copy.setMajorVersion(5);
    EXPECT_EQ(this->wrapped_.getMajorVersion(), 4);
    EXPECT_STREQ(copy.getReferenceName(), "keep");

    // Assigning into a wrapping value changes the wrapped message, whole.
    TypeParam source;
    source.setMinorVersion(9);
    // Assignment copies into the message already wrapped and does not rebind the value, so the
    // change is visible in message_.
    this->wrapped_ = source;
    EXPECT_EQ(this->message_.minorversion(), 9u);
    EXPECT_FALSE(this->message_.has_majorversion());
    EXPECT_FALSE(this->message_.has_referencename());

    // A value without a message leaves the target unchanged, and a copy
    // of it holds none either.
    TypeParam none(nullptr);
    copy = none;
    EXPECT_EQ(copy.getMajorVersion(), 5);
    EXPECT_FALSE(TypeParam(none).holdsMessage());
    // A value without a message does not acquire one by assignment, so it goes on reading zero.
    none = copy;
    EXPECT_EQ(none.getMajorVersion(), 0);
}

TYPED_TEST(PbVersionValueTest, AWrappedMessageOutlivesItsValues)
{
    auto owned = std::make_unique<typename TestFixture::Message>();
    {
        // Only the wrapping is undone when this value goes out of scope; the copy frees the
        // message it made for itself. If the wrapper freed its message too, the read below would
        // touch released memory and the unique_ptr would free it twice.
        TypeParam value(owned.get());
        value.setMajorVersion(7);
        TypeParam copy(value);
    }
    EXPECT_EQ(owned->majorversion(), 7u);
}

TEST(PbFirmwareVersion, ItsTextIsTheFourNumbers)
{
    PbFirmwareVersion version;
    version.setMajorVersion(2);
    version.setMinorVersion(0);
    // The hotfix and rc numbers were never set and print as 0, so the text has all four numbers
    // either way.
    EXPECT_EQ(version.toString(), "v2.0.0b0");
    version.setHotfixNumber(3);
    version.setRcNumber(5);
    EXPECT_EQ(version.toString(), "v2.0.3b5");
    EXPECT_EQ(PbFirmwareVersion(nullptr).toString(), "v0.0.0b0");
}

TEST(PbFirmwareVersion, TheFirmwareNameIsCompared)
{
    PbFirmwareVersion a;
    PbFirmwareVersion b;
    a.setFirmwareName("cpu_application.bin");
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    b.setFirmwareName("cpu_application.bin");
    EXPECT_TRUE(a == b);
    // As with the reference name, null clears the firmware name.
    a.setFirmwareName(nullptr);
    EXPECT_FALSE(a.hasFirmwareName());
}

TEST(PbFirmwareVersion, ItsSettersFillTheMessageInFieldOrder)
{
    Brennix::Uid2::FirmwareVersion message;
    PbFirmwareVersion version(&message);
    version.setMajorVersion(2);
    version.setMinorVersion(0);
    version.setGitHash(5);
    version.setLength(1024);
    version.setReferenceName("rel");
    // Read as tag and value: 08 02 major 2, 10 00 minor 0, written because it was set, 38 05 git
    // hash 5, 48 80 08 length 1024 (0 + 8 * 128), 5A 03 and the three letters of "rel".
    EXPECT_EQ(hex(encode(message)), "08 02 10 00 38 05 48 80 08 5A 03 72 65 6C");
}

}  // namespace
