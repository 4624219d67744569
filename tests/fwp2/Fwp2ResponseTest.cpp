// Reply datagrams as the decoder takes them, the reply object's has and get
// operations, its views and the mode value.
#include "Fwp2TestSupport.h"
#include "fwp2/PbModeType.h"
#include "fwp2/PbResponseBase.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using fwp2_test::bytes;
using PbFwp2Protocol::Linux::Response::PbFirmwareItem;
using PbFwp2Protocol::Linux::Response::PbFirmwareList;
using PbFwp2Protocol::Linux::Response::PbResponseBase;

// Takes the datagram as spaced hex, prefix included, so a test can show each byte it depends on.
PbResponseBase decodeHex(const std::string& hexBytes)
{
    const std::string datagram = bytes(hexBytes.c_str());
    return PbResponseBase::Decoder::decodeMessage(datagram.data(),
                                                  static_cast<unsigned>(datagram.size()));
}

// The response type is checked along with the has operations, so a member without a has operation
// of its own would be noticed too.
bool holdsNothing(const PbResponseBase& reply)
{
    return !reply.hasTimestamp() && !reply.hasResult() && !reply.hasResponse() &&
           !reply.hasError() && !reply.hasUid() && !reply.hasMode() && !reply.hasFirmwarelist() &&
           !reply.hasErasestatus() && !reply.hasPackageversion() && !reply.hasIpsettings() &&
           !reply.hasLabel() && !reply.hasStatistics() && !reply.hasTestpoint() &&
           !reply.hasCpuinfo() && reply.getResponseType() == 0;
}

TEST(Fwp2Response, APrefixIsReadAndIgnoredAndAKeyZeroEndsTheBody)
{
    // In the first, 04 is the prefix, 08 01 sets the timestamp to 1 and 10 00 sets the result to
    // 0. The second announces 127 bytes but carries four, and still decodes. In the third the zero
    // key ends the body before 2A, which would otherwise start a mode without a length. The last
    // has a prefix of ten bytes, the longest a varint may be.
    for (const char* datagram : {"04 08 01 10 00", "7F 08 01 10 00", "06 08 01 10 00 00 2A",
                                 "FF FF FF FF FF FF FF FF FF 01 08 01 10 00"}) {
        const PbResponseBase reply = decodeHex(datagram);
        EXPECT_TRUE(reply.hasTimestamp()) << datagram;
        EXPECT_TRUE(reply.hasResult()) << datagram;
        EXPECT_FALSE(reply.getResult().hasError()) << datagram;
        EXPECT_EQ(reply.getResponseType(), 0U) << datagram;
    }
}

TEST(Fwp2Response, BadDatagramsGiveTheEmptyReply)
{
    const char* const datagrams[] = {
        "",                                              // nothing received
        "00",                                            // an empty body lacks the required fields
        "80",                                            // a prefix that never ends
        "FF FF FF FF FF FF FF FF FF FF 01 08 01 10 00",  // a prefix of eleven bytes
        "03 08 01 10",                                   // cut inside the result
        "04 08 01 10 07",                                // a result that is not listed
        "08 08 01 10 00 2A 02 08 63",                    // a mode that is not listed
        "06 08 01 10 00 2A 05",                          // a member running past the end
        "08 08 01 10 00 22 02 08 01",                    // an identity without its record
        "03 08 01 0F",                                   // wire type 7
    };
    for (const char* datagram : datagrams) {
        const PbResponseBase reply = decodeHex(datagram);
        EXPECT_TRUE(holdsNothing(reply)) << datagram;
        // The empty reply still answers getResult, with a code that tells it from a result the
        // board sent.
        EXPECT_EQ(reply.getResult().getLastError(), PbResponseBase::kNoResult) << datagram;
    }
}

TEST(Fwp2Response, OfTwoMembersTheLastOneStaysAndOneMemberMergesWithItself)
{
    // 2A is field 5, the mode, and 1A is field 3, the error. The mode 20 comes first and the empty
    // error replaces it, so the response type is 3, the field number of the member that stayed.
    const PbResponseBase error = decodeHex("0A 08 01 10 00 2A 02 08 14 1A 00");
    EXPECT_TRUE(error.hasError());
    EXPECT_FALSE(error.hasMode());
    EXPECT_EQ(error.getResponseType(), 3U);

    // The same field twice is merged: the first mode is 14 hex, which is 20, the second 1E, which
    // is 30, and the later value wins.
    const PbResponseBase mode = decodeHex("0C 08 01 10 00 2A 02 08 14 2A 02 08 1E");
    ASSERT_TRUE(mode.hasMode());
    EXPECT_EQ(mode.getMode().getMode(), Brennix::Fwp2Protocol::APPLICATION_MODE);

    // An unknown field (20) is kept, not refused.
    EXPECT_TRUE(decodeHex("07 08 01 10 00 A0 01 05").hasResult());
}

TEST(Fwp2Response, TheResultMapsToCodesZeroToFive)
{
    for (unsigned result = 0; result <= 5; ++result) {
        EXPECT_EQ(
            PbResponseBase::pbResultToErrorCode(static_cast<Brennix::Fwp2Protocol::Result>(result))
                .getLastError(),
            result);
        // Appending the decimal digit completes the hex byte, which works because the results stay
        // below ten: 3 gives "04 08 01 10 03".
        const std::string datagram = "04 08 01 10 0" + std::to_string(result);
        EXPECT_EQ(decodeHex(datagram).getResult().getLastError(), result) << datagram;
    }
    // A number outside the listed results maps to code 1 and is not passed through.
    EXPECT_EQ(PbResponseBase::pbResultToErrorCode(static_cast<Brennix::Fwp2Protocol::Result>(9))
                  .getLastError(),
              1U);
    // A reply that was never decoded answers 6, one past the codes that the listed results use.
    EXPECT_EQ(PbResponseBase().getResult().getLastError(), 6U);
}

TEST(Fwp2Response, AGetReplacesAnotherMember)
{
    // The member is an error with an empty text: 1A 02 is field 3 with two bytes, and 0A 00 is the
    // text of length zero.
    const PbResponseBase reply = decodeHex("08 08 01 10 01 1A 02 0A 00");
    ASSERT_TRUE(reply.hasError());
    // Members share one place, so asking for the mode creates a default one, SAFE_MODE, and drops
    // the error. This happens even though the reply is const, which is why callers ask the has
    // operation before a get.
    EXPECT_EQ(reply.getMode().getMode(), Brennix::Fwp2Protocol::SAFE_MODE);
    EXPECT_FALSE(reply.hasError());
    EXPECT_TRUE(reply.hasMode());
}

TEST(Fwp2Response, TheViewsReadTheMembers)
{
    // Error text "no"; erase status in progress, "a", 10 blocks, 4 erased.
    EXPECT_EQ(decodeHex("0A 08 01 10 01 1A 04 0A 02 6E 6F").getError().getErrorMessage(), "no");
    // An error member without a text is still an error, and its message reads as empty.
    EXPECT_EQ(decodeHex("06 08 01 10 01 1A 00").getError().getErrorMessage(), "");
    const PbResponseBase erase = decodeHex("0F 08 02 10 00 3A 09 08 02 12 01 61 18 0A 20 04");
    // 3A 09 opens field 7 with nine bytes: 08 02 is the status, 12 01 61 the name, 18 0A the total
    // of 10 and 20 04 the erased count.
    ASSERT_TRUE(erase.hasErasestatus());
    EXPECT_EQ(erase.getEraseStatus().getEraseStatus(), Brennix::Fwp2Protocol::ERASE_IN_PROGRESS);
    EXPECT_EQ(erase.getEraseStatus().getFirmwareFileName(), "a");
    EXPECT_EQ(erase.getEraseStatus().getTotalBlockCount(), 10U);
    EXPECT_EQ(erase.getEraseStatus().getErasedBlockCount(), 4U);

    // One item "f" at version 1.4.
    const PbResponseBase list = decodeHex("0F 08 03 10 00 32 09 1A 07 0A 01 66 12 02 08 01");
    // One missing required field, however deep, empties the whole reply, including the timestamp
    // and result that were read before it.
    EXPECT_TRUE(holdsNothing(list)) << "a version without its minor number";
    // The added minor version, 10 04, is two bytes long, so each length around it grows by two: 0F
    // to 11, 09 to 0B, 07 to 09 and 02 to 04.
    const PbResponseBase complete =
        decodeHex("11 08 03 10 00 32 0B 1A 09 0A 01 66 12 04 08 01 10 04");
    ASSERT_TRUE(complete.hasFirmwarelist());
    PbFirmwareList files = complete.getFirmwareList();
    ASSERT_EQ(files.getFirmwareItemCount(), 1U);
    EXPECT_EQ(files.getFirmwareItem(0).getFileName(), "f");
    EXPECT_EQ(files.getFirmwareItem(0).getFirmwareVersion().toString(), "v1.4.0b0");
    // Past the count: an empty item of its own, and the list does not grow.
    EXPECT_EQ(files.getFirmwareItem(1).getFileName(), "");
    EXPECT_EQ(files.getFirmwareItemCount(), 1U);
    // Views made without a reply must be usable too, and read as empty.
    EXPECT_EQ(PbFirmwareList().getFirmwareItemCount(), 0U);
    EXPECT_EQ(PbFirmwareItem().getFileName(), "");
}

TEST(Fwp2Response, IdentityAndPackageVersionWrapTheReplysRecords)
{
    // Index 0; part number 7, serial "S", hardware 1.2.
    const PbResponseBase uid =
        decodeHex("15 08 01 10 00 22 0F 08 00 12 0B 08 07 12 01 53 1A 04 08 01 10 02");
    // 22 0F opens the identity. In it 08 00 is the index and 12 0B the record, which holds 08 07
    // for the part number, 12 01 53 for the serial and 1A 04 for the hardware version.
    ASSERT_TRUE(uid.hasUid());
    EXPECT_EQ(uid.getUid().getPartNumber(), 7U);
    EXPECT_STREQ(uid.getUid().getSerialNumber(), "S");
    // Major and minor stand side by side without a separator, and each of the four variants that
    // is not set shows as A.
    EXPECT_EQ(uid.getUid().getHwVersion().toSttring(), "V12_AAAA");

    // 42 06 is field 8, and 0A 04 inside it is the version record with major 2 and minor 3.
    const PbResponseBase package = decodeHex("0C 08 01 10 00 42 06 0A 04 08 02 10 03");
    ASSERT_TRUE(package.hasPackageversion());
    EXPECT_EQ(package.getPackageVersion().getMajorVersion(), 2);
    EXPECT_EQ(package.getPackageVersion().getMinorVersion(), 3);

    // A copy keeps its own message.
    PbResponseBase copy(package);  // NOLINT(performance-unnecessary-copy-initialization)
    // This get replaces the member in the copy. If the two shared a message, the original would
    // lose its package version as well.
    EXPECT_EQ(copy.getMode().getMode(), Brennix::Fwp2Protocol::SAFE_MODE);
    EXPECT_TRUE(package.hasPackageversion());
    EXPECT_FALSE(copy.hasPackageversion());
}

TEST(Fwp2Response, AModeValueKeepsAnyNumberAndShowsItsDisplayText)
{
    // The last two numbers are not listed modes. They show as UNKNOWN, yet the number itself must
    // come back unchanged.
    const struct
    {
        int mode;
        const char* text;
    } cases[] = {
        {0, "SAFE MODE"},
        {20, "UPDATE MODE"},
        {30, "APPLICATION MODE"},
        {32, "APPLICATION TESTMODE"},
        {42, "FIRMWARE UPDATER UPDATE MODE"},
        {12, "UNKNOWN"},
        {40, "UNKNOWN"},
    };
    for (const auto& c : cases) {
        const PbModeType mode(static_cast<Brennix::Fwp2Protocol::Mode>(c.mode));
        EXPECT_STREQ(mode.toString<const char*>(), c.text);
        EXPECT_EQ(mode.toString<std::string>(), c.text);
        // The inner cast selects the conversion to the enum reference, and the outer one makes the
        // stored number comparable.
        EXPECT_EQ(static_cast<int>(static_cast<const Brennix::Fwp2Protocol::Mode&>(mode)), c.mode);
    }
    const PbModeType application(Brennix::Fwp2Protocol::APPLICATION_MODE);
    EXPECT_TRUE(application == Brennix::Fwp2Protocol::APPLICATION_MODE);
    EXPECT_TRUE(application != Brennix::Fwp2Protocol::UPDATE_MODE);
}

TEST(Fwp2Response, TheEnumsListExactlyTheirValues)
{
    // These numbers lie next to or between listed ones, so a range check in place of a list would
    // let some through. The name of an unlisted value is empty.
    for (int mode : {1, 12, 23, 33, 40, 43}) {
        EXPECT_FALSE(Brennix::Fwp2Protocol::Mode_IsValid(mode)) << mode;
        EXPECT_EQ(Brennix::Fwp2Protocol::Mode_Name(static_cast<Brennix::Fwp2Protocol::Mode>(mode)),
                  "");
    }
    // It starts at a value other than the expected one, so the comparison below proves that the
    // parse wrote it.
    Brennix::Fwp2Protocol::Mode parsed = Brennix::Fwp2Protocol::UPDATE_MODE;
    EXPECT_TRUE(Brennix::Fwp2Protocol::Mode_Parse("SAFE_MODE", &parsed));
    EXPECT_EQ(parsed, Brennix::Fwp2Protocol::SAFE_MODE);
    // Names are matched with their case, so the lower-case form is refused.
    EXPECT_FALSE(Brennix::Fwp2Protocol::Mode_Parse("safe_mode", &parsed));
    EXPECT_FALSE(Brennix::Fwp2Protocol::Result_IsValid(6));
    EXPECT_FALSE(Brennix::Fwp2Protocol::EraseStatus_IsValid(3));
    EXPECT_FALSE(Brennix::Fwp2Protocol::CpuType_IsValid(2));
}

TEST(Fwp2ResponseDeathTest, AnUnlistedModeIsNeverWrittenIntoAReply)
{
    const PbResponseBase reply = decodeHex("08 08 01 10 00 2A 02 08 1E");
    // The view writes into the reply's own message, whose setter asserts that the mode is listed.
    // The expected text is a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(reply.getMode().setMode(static_cast<Brennix::Fwp2Protocol::Mode>(99)),
                 "Mode_IsValid\\(value\\)");
}

}  // namespace
