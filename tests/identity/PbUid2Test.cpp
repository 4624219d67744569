/*
 * Exercises the identity record value and the message behind it: scalar texts, hardware version,
 * MAC list, end-of-line test id and add-on boards. A value built on a message writes straight into
 * it, so the tests change one side and check the other. A value built without one owns its own.
 * Some checks pass the encoded bytes through protoc, so the wire form is judged by a second reader
 * and not only by this code.
 */
#include "Uid2TestSupport.h"
#include "identity/PbUid2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using PbUid2::PbAddonBoard;
using PbUid2::PbHwVersion;
using uid2_test::bytes;
using uid2_test::encode;

// The zero bytes at positions 0 and 2 catch code that treats the address as a C string and stops
// early.
const char kMac[6] = {0x00, 0x1A, 0x00, 0x3C, 0x4D, 0x5E};

// Builds a record with part number, serial number, hardware version and one MAC. The value owns
// its message, so it can be returned without leaving a pointer into this function.
PbUid2::PbUid2 identity(const char* serial)
{
    PbUid2::PbUid2 uid;
    uid.setPartNumber(73402208);
    uid.setSerialNumber(serial);
    PbHwVersion version;
    version.setMajorVersion(1);
    version.setMinorVersion(2);
    uid.setHwVersion(&version);
    uid.setMacAddress(0, kMac);
    return uid;
}

TEST(PbUid2, ANewRecordHoldsNothing)
{
    PbUid2::PbUid2 uid;
    EXPECT_EQ(uid.getPartNumber(), 0u);
    EXPECT_STREQ(uid.getSerialNumber(), "");
    EXPECT_FALSE(uid.hasDeviceName());
    EXPECT_FALSE(uid.hasManufacturerName());
    EXPECT_EQ(uid.getMacAddressCount(), 0);
    EXPECT_EQ(uid.getAddonBoardCount(), 0);
    EXPECT_FALSE(uid.hasEolTestId());
    EXPECT_EQ(uid.getMacAddress(0), nullptr);
    EXPECT_EQ(uid.getAddonBoard(0), nullptr);
}

TEST(PbUid2, ReadingTheHardwareVersionGivesTheRecordOne)
{
    Brennix::Uid2::Uid2 message;
    PbUid2::PbUid2 uid(&message);
    EXPECT_EQ(uid.getHwVersion().toSttring(), "V00_AAAA");
    // The getter is not a pure read: it creates the sub-message when it is absent. That is why the
    // later write through the returned reference reaches the record.
    EXPECT_TRUE(message.has_hwversion());
    uid.getHwVersion().setMinorVersion(3);
    EXPECT_EQ(message.hwversion().minorversion(), 3u);
}

TEST(PbUid2, AMacEntryIsSixBytesZerosIncluded)
{
    Brennix::Uid2::Uid2 message;
    PbUid2::PbUid2 uid(&message);
    uid.setMacAddress(0, kMac);
    ASSERT_EQ(uid.getMacAddressCount(), 1);
    EXPECT_EQ(uid.getMacAddressSize(0), 6u);
    EXPECT_EQ(std::memcmp(uid.getMacAddress(0), kMac, 6), 0);
    // Another index: replaced in place, appended at the end, else nothing.
    const char other[6] = {1, 2, 3, 4, 5, 6};
    uid.setMacAddress(0, other);
    // With one entry the valid indexes are 0, which replaces, and 1, which appends. Index 2 would
    // leave a gap and is ignored.
    uid.setMacAddress(2, kMac);
    EXPECT_EQ(uid.getMacAddressCount(), 1);
    uid.setMacAddress(1, kMac);
    EXPECT_EQ(uid.getMacAddressCount(), 2);
    EXPECT_EQ(message.macaddress(0), std::string(other, 6));
    EXPECT_EQ(uid.getMacAddress(2), nullptr);
}

TEST(PbUid2, TheTestIdEndsAtItsFirstZeroByte)
{
    Brennix::Uid2::Uid2 message;
    PbUid2::PbUid2 uid(&message);
    const unsigned char id[16] = {1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Without a size the setter measures up to the first zero byte. Here that is index 5, so five
    // of the sixteen bytes are stored and the rest are lost.
    uid.setEolTestId(id);
    EXPECT_TRUE(uid.hasEolTestId());
    EXPECT_EQ(uid.getEolTestIdSize(), 5u);
    EXPECT_EQ(message.eoltestid(), bytes("01 02 03 04 05"));

    // These four parts are enough for the message to count as initialised before it is encoded.
    message.set_partnumber(1);
    message.set_serialnumber("S");
    message.mutable_hwversion()->set_majorversion(1);
    message.mutable_hwversion()->set_minorversion(0);
    const ProgramRun run = uid2_test::protoc().decode("Brennix.Uid2.Uid2", encode(message));
    ASSERT_TRUE(run.succeeded()) << run.output;
    // protoc prints unprintable bytes as three-digit octal escapes, hence \001 to \005 in the
    // text.
    EXPECT_NE(run.output.find("eoltestid: \"\\001\\002\\003\\004\\005\"\n"), std::string::npos)
        << run.output;
}

TEST(PbUid2, ASizedTestIdKeepsItsZeroBytesAndAHardwareVersionIsSeenOnlyOnceThere)
{
    Brennix::Uid2::Uid2 message;
    PbUid2::PbUid2 uid(&message);
    const unsigned char id[4] = {0, 1, 0, 2};
    uid.setEolTestId(id, sizeof id);
    EXPECT_EQ(message.eoltestid(), bytes("00 01 00 02"));
    // A null pointer is ignored whatever size comes with it, so the four stored bytes remain.
    uid.setEolTestId(nullptr, 3);
    EXPECT_EQ(uid.getEolTestIdSize(), 4u);

    EXPECT_FALSE(uid.hasHwVersion());
    // Called only for its side effect: reading creates the hardware version that the next check
    // sees.
    uid.getHwVersion();
    EXPECT_TRUE(uid.hasHwVersion());
}

TEST(PbUid2, ProtocsRecordReadsThroughTheValue)
{
    // The bytes come from protoc and not from the setters, so this checks reading independently of
    // writing.
    const ProgramRun run =
        uid2_test::protoc().encode("Brennix.Uid2.Uid2",
                                   "partnumber: 73402208 serialnumber: \"A1B2C3\" "
                                   "hwversion { majorversion: 1 minorversion: 2 }");
    ASSERT_TRUE(run.succeeded()) << run.output;
    Brennix::Uid2::Uid2 message;
    ASSERT_TRUE(message.ParseFromString(run.output));
    PbUid2::PbUid2 uid(&message);
    EXPECT_EQ(uid.getPartNumber(), 73402208u);
    EXPECT_STREQ(uid.getSerialNumber(), "A1B2C3");
    EXPECT_EQ(uid.getHwVersion().toSttring(), "V12_AAAA");
    EXPECT_TRUE(message.IsInitialized());
    EXPECT_EQ(message.GetTypeName(), "Brennix.Uid2.Uid2");
}

TEST(PbUid2, EqualityLeavesOutAddOnBoardsAndTheTestId)
{
    PbUid2::PbUid2 plain = identity("A1B2C3");
    Brennix::Uid2::Uid2 message;
    PbUid2::PbUid2 extended(&message);
    extended = plain;
    const unsigned char id[] = {1, 0};
    // This overload has no size, so the array has to end in a zero byte to stop the scan inside
    // it.
    extended.setEolTestId(id);
    message.add_addonboards()->set_boardname("X");
    EXPECT_TRUE(plain == extended);

    extended.setDeviceName("IB");
    EXPECT_FALSE(plain == extended);
    plain.setDeviceName("IB");
    EXPECT_TRUE(plain == extended);
    // Texts and MAC entries compare as bytes, zeros included.
    const char mac[6] = {0x00, 0x1A, 0x00, 0x3C, 0x4D, 0x5F};
    // Only the last byte differs, 5F against 5E. A text comparison would stop at the leading zero
    // and call the two equal.
    extended.setMacAddress(0, mac);
    EXPECT_FALSE(plain == extended);
    // A record without a MAC entry equals only another without one.
    EXPECT_FALSE(plain == PbUid2::PbUid2());
    EXPECT_TRUE(PbUid2::PbUid2() == PbUid2::PbUid2());
}

TEST(PbUid2, AddOnBoardsAreWrappedAndCopiedInPlace)
{
    Brennix::Uid2::Uid2 message;
    message.add_addonboards()->set_boardname("first");
    message.add_addonboards()->set_boardname("second");
    PbUid2::PbUid2 uid(&message);
    ASSERT_EQ(uid.getAddonBoardCount(), 2);
    {
        // The returned object is owned by the caller but only wraps the entry. Destroying it at
        // the end of this block must leave the entry, with the changes made through it, in the
        // message.
        std::unique_ptr<PbAddonBoard> board = uid.getAddonBoard(0);
        ASSERT_NE(board, nullptr);
        EXPECT_STREQ(board->getBoardName(), "first");
        EXPECT_FALSE(board->hasPartNumber());
        board->setPartNumber(12345678);
        board->getHwVersion().setMajorVersion(3);
    }
    EXPECT_EQ(message.addonboards(0).partnumber(), 12345678u);
    EXPECT_EQ(message.addonboards(0).hwversion().majorversion(), 3u);

    PbAddonBoard replacement;
    replacement.setSerialNumber("S1");
    PbHwVersion version;
    version.setMinorVersion(4);
    replacement.setHwVersion(&version);
    uid.setAddonBoard(1, &replacement);
    // Index 2 equals the count, and unlike a MAC entry a board is not appended there, so the count
    // stays 2.
    uid.setAddonBoard(2, &replacement);
    EXPECT_EQ(uid.getAddonBoardCount(), 2);
    EXPECT_EQ(message.addonboards(1).serialnumber(), "S1");
    // The old entry was called "second". The replacement has no name, so the copy must remove it.
    EXPECT_FALSE(message.addonboards(1).has_boardname());
    EXPECT_EQ(message.addonboards(1).hwversion().minorversion(), 4u);
}

TEST(PbUid2, NullTextsChangeNothing)
{
    PbUid2::PbUid2 uid = identity("A1B2C3");
    uid.setSerialNumber(nullptr);
    uid.setDeviceName(nullptr);
    uid.setMacAddress(0, nullptr);
    uid.setEolTestId(nullptr);
    // Null for the hardware version is ignored as well, so the minor version 2 from the helper is
    // still there at the end.
    uid.setHwVersion(nullptr);
    EXPECT_STREQ(uid.getSerialNumber(), "A1B2C3");
    EXPECT_FALSE(uid.hasDeviceName());
    EXPECT_FALSE(uid.hasEolTestId());
    EXPECT_EQ(uid.getHwVersion().getMinorVersion(), 2);
}

TEST(PbUid2, CopiesAreOwnedAndAssignmentWritesThrough)
{
    Brennix::Uid2::Uid2 message;
    PbUid2::PbUid2 view(&message);
    // This name is absent in the source, so it must vanish on assignment and not be merged with
    // the new record.
    message.set_devicename("dropped");
    view = identity("A1B2C3");
    EXPECT_EQ(message.serialnumber(), "A1B2C3");
    EXPECT_FALSE(message.has_devicename());
    EXPECT_TRUE(message.IsInitialized());

    PbUid2::PbUid2 copy(view);
    // The copy has a message of its own, so changing it leaves the wrapped one at its old serial
    // number.
    copy.setSerialNumber("changed");
    EXPECT_EQ(message.serialnumber(), "A1B2C3");
    EXPECT_FALSE(copy == view);
}

}  // namespace
