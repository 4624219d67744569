// The generated message classes of the UID2 schema: what goes on the wire,
// what a parse keeps and refuses, and what protoc, reading the same schema
// files, makes of it.
#include "FirmwareVersion.pb.h"
#include "PackageVersion.pb.h"
#include "Uid2.pb.h"
#include "Uid2TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Brennix::Uid2::FirmwareVersion;
using Brennix::Uid2::PackageVersion;
// Not "Uid2": that is also the namespace of the identity records.
using Uid2Message = Brennix::Uid2::Uid2;
using uid2_test::bytes;
using uid2_test::decode;
using uid2_test::encode;
using uid2_test::hex;

// The smallest record that counts as initialised: part number, serial number and a hardware
// version with both of its numbers. A case that takes one of these away must turn the answer to
// false.
Uid2Message completeUid2()
{
    Uid2Message uid;
    uid.set_partnumber(73402208);
    uid.set_serialnumber("A1B2C3");
    uid.mutable_hwversion()->set_majorversion(1);
    uid.mutable_hwversion()->set_minorversion(2);
    return uid;
}

// One change to a complete record and the answer IsInitialized() must give afterwards.
struct InitialisationCase
{
    const char* what;
    std::function<void(Uid2Message&)> change;
    bool initialised;
};

TEST(Uid2Schema, RequiredFieldsDecideWhetherARecordIsInitialised)
{
    // The check goes down into sub-messages. A board that has only a part number makes the whole
    // record uninitialised, although the list of boards may itself be empty, and copying the
    // record's own hardware version into a new board is enough to complete it.
    const InitialisationCase cases[] = {
        {"complete", [](Uid2Message&) {}, true},
        {"no part number", [](Uid2Message& uid) { uid.clear_partnumber(); }, false},
        {"no serial number", [](Uid2Message& uid) { uid.clear_serialnumber(); }, false},
        {"no hardware version", [](Uid2Message& uid) { uid.clear_hwversion(); }, false},
        {"hardware version without minor",
         [](Uid2Message& uid) { uid.mutable_hwversion()->clear_minorversion(); }, false},
        {"add-on board without hardware version",
         [](Uid2Message& uid) { uid.add_addonboards()->set_partnumber(5); }, false},
        {"complete add-on board",
         [](Uid2Message& uid) { *uid.add_addonboards()->mutable_hwversion() = uid.hwversion(); },
         true},
        {"optional fields only added",
         [](Uid2Message& uid) {
             uid.set_devicename("IB");
             // The length has to be given: the address starts with a zero byte, so as a plain C
             // string it would end before its first byte.
             uid.add_macaddress("\x00\x1a\x2b\x3c\x4d\x5e", 6);
         },
         true},
    };
    for (const InitialisationCase& c : cases) {
        // A fresh record for each case, so that the changes do not add up.
        Uid2Message uid = completeUid2();
        c.change(uid);
        EXPECT_EQ(uid.IsInitialized(), c.initialised) << c.what;
        // Missing required fields never stop the partial serialiser.
        EXPECT_EQ(decode<Uid2Message>(encode(uid)).IsInitialized(), c.initialised) << c.what;
    }
}

TEST(Uid2Schema, AVersionNeedsItsNumbersAndACompleteDate)
{
    FirmwareVersion version;
    version.set_majorversion(1);
    EXPECT_FALSE(version.IsInitialized());
    // Zero is a value like any other: being set is what counts, not being non-zero.
    version.set_minorversion(0);
    EXPECT_TRUE(version.IsInitialized());
    // The date is optional, but once it exists its own required fields count too. Year and month
    // without a day make the version uninitialised again.
    version.mutable_dateofupdate()->set_year(2020);
    version.mutable_dateofupdate()->set_month(2);
    EXPECT_FALSE(version.IsInitialized());
    version.mutable_dateofupdate()->set_day(3);
    EXPECT_TRUE(version.IsInitialized());
}

TEST(Uid2Schema, AnEmptyRecordIsZeroBytesAndNotInitialised)
{
    // The helper uses the partial serialiser, so absent required fields are simply left out and
    // the result is an empty string, not a failure.
    EXPECT_EQ(encode(Uid2Message()), "");
    Uid2Message parsed;
    // No bytes at all is a well-formed partial message; only the initialised check tells it from a
    // usable record.
    EXPECT_TRUE(parsed.ParsePartialFromString(""));
    EXPECT_FALSE(parsed.IsInitialized());
    // The full names include the package. The protoc tests below select the message type by the
    // same names.
    EXPECT_EQ(parsed.GetTypeName(), "Brennix.Uid2.Uid2");
    EXPECT_EQ(FirmwareVersion().GetTypeName(), "Brennix.Uid2.FirmwareVersion");
    EXPECT_EQ(PackageVersion().GetTypeName(), "Brennix.Uid2.PackageVersion");
}

TEST(Uid2Schema, PresenceDecidesWhatIsWritten)
{
    FirmwareVersion version;
    version.set_majorversion(0);
    version.set_minorversion(0);
    version.set_referencename("");
    // A tag is the field number times 8 plus the wire type: 08 and 10 are fields 1 and 2 as
    // varints, 5A is 11 * 8 + 2, field 11 length-delimited, followed by length 0. Zero and empty
    // text are written because they were set.
    EXPECT_EQ(hex(encode(version)), "08 00 10 00 5A 00");
    // Never set, so absent from the bytes; the getter still answers with the default.
    EXPECT_FALSE(version.has_hotfixnumber());
    EXPECT_EQ(version.hotfixnumber(), 0u);
}

TEST(Uid2Schema, FieldsAreWrittenInNumberOrderWithTheChosenMemberInItsPlace)
{
    FirmwareVersion version;
    // Set from the highest field number down, so the expected order cannot come from the order of
    // the calls.
    version.set_referencename("rel");
    version.set_length(1024);
    version.set_githash(5);
    version.set_minorversion(0);
    version.set_majorversion(2);
    // 38 is field 7, the git hash, standing between fields 2 and 9. 48 is field 9 with 1024 as the
    // varint 80 08: the low seven bits are 0 with the continuation bit set, then 8 * 128.
    EXPECT_EQ(hex(encode(version)), "08 02 10 00 38 05 48 80 08 5A 03 72 65 6C");
}

TEST(Uid2Schema, OneVersionControlMemberAtATime)
{
    FirmwareVersion version;
    version.set_svnrevision(7);
    // Setting one member of the oneof clears the other, so the revision reads as its default from
    // here on.
    version.set_githash(5);
    EXPECT_EQ(version.versionControlSystem_case(), FirmwareVersion::kGithash);
    EXPECT_EQ(version.svnrevision(), 0u);

    // Field 6, then field 8: the later member wins.
    const FirmwareVersion parsed = decode<FirmwareVersion>(bytes("30 07 42 02 AA BB"));
    EXPECT_EQ(parsed.versionControlSystem_case(), FirmwareVersion::kArtifactorymd5);
    EXPECT_FALSE(parsed.has_svnrevision());
    EXPECT_EQ(parsed.artifactorymd5(), bytes("AA BB"));

    FirmwareVersion target = parsed;
    FirmwareVersion hashed;
    hashed.set_githash(9);
    // A merge follows the same rule: the member set in the source replaces the one in the target,
    // and the MD5 bytes are gone.
    target.MergeFrom(hashed);
    EXPECT_EQ(target.versionControlSystem_case(), FirmwareVersion::kGithash);
    EXPECT_EQ(target.artifactorymd5(), "");
}

TEST(Uid2Schema, UnknownFieldsAreKeptAndWrittenBackAfterTheKnownOnes)
{
    // A package version has no field 12.
    const PackageVersion package = decode<PackageVersion>(bytes("62 01 78 08 01 10 02"));
    // 62 is 12 * 8 + 2. The unknown field came first in the input but is written last, with its
    // bytes unchanged.
    EXPECT_EQ(hex(encode(package)), "08 01 10 02 62 01 78");

    // A number that arrives length-delimited is not the number.
    const Uid2Message uid = decode<Uid2Message>(bytes("0A 01 00 12 01 41"));
    // 0A is field 1 with wire type 2, where the part number would be the varint tag 08. The parse
    // succeeds, yet the number counts as absent and the three bytes move behind field 2.
    EXPECT_FALSE(uid.has_partnumber());
    EXPECT_FALSE(uid.IsInitialized());
    EXPECT_EQ(hex(encode(uid)), "12 01 41 0A 01 00");
}

TEST(Uid2Schema, RepeatedSubMessagesMergeAndListsAppend)
{
    // Two dates: the year of the first and the hour of the second.
    const FirmwareVersion version = decode<FirmwareVersion>(bytes("2A 02 08 64 2A 02 20 0D"));
    // 2A is field 5, the date, which occurs twice. The second occurrence is merged into the first
    // field by field: 08 64 gives year 100, 20 0D gives hour 13, and neither wipes out the other.
    EXPECT_EQ(version.dateofupdate().year(), 100u);
    EXPECT_TRUE(version.dateofupdate().has_hour());
    EXPECT_EQ(version.dateofupdate().hour(), 13u);

    Uid2Message receiver;
    receiver.add_macaddress("first");
    Uid2Message other;
    other.add_macaddress("second");
    other.add_macaddress("third");
    // Merging a repeated field appends: one entry plus two gives three, with the receiver's own
    // entry still in front.
    receiver.MergeFrom(other);
    ASSERT_EQ(receiver.macaddress_size(), 3);
    EXPECT_EQ(receiver.macaddress(0), "first");
    EXPECT_EQ(receiver.macaddress(2), "third");
}

TEST(Uid2Schema, ClearLeavesEveryFieldAbsentAndCopyFromItselfChangesNothing)
{
    FirmwareVersion version;
    version.mutable_dateofupdate()->set_year(2020);
    // A copy clears the target before it merges the source, so it must notice that both are the
    // same object or the year would be lost.
    version.CopyFrom(version);
    EXPECT_EQ(version.dateofupdate().year(), 2020u);

    version.Clear();
    EXPECT_FALSE(version.has_dateofupdate());
    // Reading through an absent date gives the defaults and does not create the date.
    EXPECT_EQ(version.dateofupdate().year(), 0u);
    // Asking for the mutable date does create it. It is empty, but from then on the version has a
    // date, as the next check shows.
    EXPECT_FALSE(version.mutable_dateofupdate()->has_year());
    EXPECT_TRUE(version.has_dateofupdate());
}

// A damaged encoding as hex text. Each one starts with 08 01, an intact field 1, so that the test
// can see what survives the refusal.
struct BadInput
{
    const char* what;
    const char* bytes;
};

// Malformed input is refused; what was read before it stays.
TEST(Uid2Schema, MalformedInputIsRefused)
{
    // The lengths promise more than follows: 5A 05 announces five bytes and has one, 2A 04
    // announces four and has two. A varint may take at most ten bytes, and a last byte of 80 says
    // that another one follows.
    const BadInput cases[] = {
        {"varint cut off", "08 01 10 80"},
        {"length past the end", "08 01 5A 05 61"},
        {"sub-message cut inside", "08 01 2A 04 08 64"},
        {"eleven-byte varint", "08 01 10 FF FF FF FF FF FF FF FF FF FF 01"},
        {"tag cut off", "08 01 80"},
    };
    for (const BadInput& c : cases) {
        FirmwareVersion version;
        // The partial parse does not ask for required fields, so the refusal can only come from
        // the damaged bytes and not from the missing minor number.
        EXPECT_FALSE(version.ParsePartialFromString(bytes(c.bytes))) << c.what;
        EXPECT_EQ(version.majorversion(), 1u) << c.what;
        // In this message field 2 is length-delimited, so the varint tag 10 is an unknown field
        // here. Damage inside a field that is merely skipped must be refused as well.
        Uid2Message uid;
        EXPECT_FALSE(uid.ParsePartialFromString(bytes(c.bytes))) << c.what;
    }
}

TEST(Uid2Schema, AKnownNumberWithAnotherWireTypeIsKeptAsUnknown)
{
    // Field 1 as a 32-bit fixed value.
    const FirmwareVersion version = decode<FirmwareVersion>(bytes("0D 01 02 03 04 10 05"));
    // 0D is 1 * 8 + 5, field 1 with four bytes of fixed value. Parsing goes on behind those four
    // bytes and still finds the minor number 5.
    EXPECT_FALSE(version.has_majorversion());
    EXPECT_EQ(version.minorversion(), 5u);
    EXPECT_EQ(hex(encode(version)), "10 05 0D 01 02 03 04");
}

TEST(Uid2Schema, ProtocDecodesOurEncoding)
{
    FirmwareVersion version;
    version.set_majorversion(2);
    version.set_minorversion(0);
    version.set_githash(5);
    version.set_length(1024);
    version.set_referencename("rel");
    const ProgramRun run =
        uid2_test::protoc().decode("Brennix.Uid2.FirmwareVersion", encode(version));
    ASSERT_TRUE(run.succeeded()) << run.output;
    // protoc prints the fields by number with the names from the schema files, so this compares
    // names, numbers and types of the generated class with the schema.
    EXPECT_EQ(run.output,
              "majorversion: 2\nminorversion: 0\ngithash: 5\nlength: 1024\n"
              "referencename: \"rel\"\n");
}

TEST(Uid2Schema, WeParseProtocsEncodingAndItReadsOursBack)
{
    // In protoc's text form the address is written with octal escapes and plain characters: \000
    // \032 + < M ^ are the bytes 00 1A 2B 3C 4D 5E.
    const std::string text =
        "partnumber: 73402208 serialnumber: \"A1B2C3\" "
        "hwversion { majorversion: 1 minorversion: 2 smdvariant: 3 } "
        "devicename: \"IB\" macaddress: \"\\000\\032+<M^\" "
        "addonboards { hwversion { majorversion: 4 minorversion: 0 } boardname: \"X\" } "
        "eoltestid: \"\\001\\002\"";
    const ProgramRun encoded = uid2_test::protoc().encode("Brennix.Uid2.Uid2", text);
    ASSERT_TRUE(encoded.succeeded()) << encoded.output;
    Uid2Message uid;
    // The full parse, not the partial one: it also fails if a required field is missing, here or
    // in the add-on board.
    ASSERT_TRUE(uid.ParseFromString(encoded.output));
    EXPECT_EQ(uid.partnumber(), 73402208u);
    EXPECT_EQ(uid.hwversion().smdvariant(), 3u);
    EXPECT_EQ(uid.macaddress(0), bytes("00 1A 2B 3C 4D 5E"));
    EXPECT_EQ(uid.addonboards(0).boardname(), "X");
    // Equal byte for byte, which holds because both sides write the fields in number order.
    EXPECT_EQ(encode(uid), encoded.output);

    const ProgramRun decoded = uid2_test::protoc().decode("Brennix.Uid2.Uid2", encode(uid));
    ASSERT_TRUE(decoded.succeeded()) << decoded.output;
    const ProgramRun again = uid2_test::protoc().encode("Brennix.Uid2.Uid2", decoded.output);
    // Bytes to text and back to bytes must end where it began, so nothing was lost in the text
    // form.
    EXPECT_EQ(again.output, encoded.output);
}

}  // namespace
