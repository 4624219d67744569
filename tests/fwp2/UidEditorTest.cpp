// The identity editor node against an emulated board's updater, inside a
// network namespace of the test's own where the board's address is local.
#include "Fwp2TestSupport.h"
#include "fwp2/UidEditor.h"
#include "objecttree/MethodNameList.h"
#include "objecttree/PropertyDescriptorList.h"
#include "sim/BoardUpdater.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using fwp2_test::bytes;
using fwp2_test::hex;

const char* const kEditedBoard = "172.16.16.0";
// An exchange the board answers never races the time-out; where the board
// stays silent it is short, so that the case waits a second per exchange.
constexpr long kReplyTimeoutSeconds = kTestWaitSeconds;
constexpr long kSilentReplyTimeoutSeconds = 1;
const char* const kGetMode = "02 22 00";
// Prefix 4, then 12 02 for field 2 with two bytes, and 08 00 for index 0.
const char* const kGetUid = "04 12 02 08 00";

// Mode 30, part number 0xFFFFFFFF, hardware V12_AAAA, two MAC entries,
// an add-on board and the test id 00 to 0F.
Brennix::Uid2::Uid2 fullRecord()
{
    // The part number fills the lower 32 bits, so that the tests meet a value the node shows as
    // negative.
    Brennix::Uid2::Uid2 record = sim::BoardUpdater::seatIdentity(0xFFFFFFFFULL, "S-0001");
    record.set_devicename("IB-HDMI");
    record.set_manufacturername("Brennix");
    record.add_macaddress(bytes("00 1A 2B 3C 4D 5E"));
    record.add_macaddress(bytes("00 1A 2B 3C 4D 5F"));
    Brennix::Uid2::AddonBoard* addon = record.add_addonboards();
    addon->set_partnumber(77);
    addon->set_serialnumber("ADD-1");
    addon->mutable_hwversion()->set_majorversion(2);
    addon->mutable_hwversion()->set_minorversion(0);
    record.set_eoltestid(bytes("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
    return record;
}

// protoc's text form on one line, every run of blanks one space.
std::string oneLine(const std::string& text)
{
    std::string line;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank) {
            // Blanks at the start are dropped, but one at the end stays as a single space. The
            // lines "a {", "  b: 1" and "}" become "a { b: 1 } ", so fragments to search for need
            // single spaces.
            line += c;
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
    }
    return line;
}

// The network namespace inode of the calling thread.
class UidEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the address goes into the namespace, so that must be ready, and the
        // updater needs the address in place before it starts.
        ASSERT_TRUE(ns_.isReady());
        ASSERT_TRUE(ns_.addLoopbackAddress("172.16.255.254", 16));
        ASSERT_TRUE(updater_.start());
        updater_.setIdentity(fullRecord());
    }

    std::string value(const char* name)
    {
        std::string text;
        Property* property = editor_->getProperty(name);
        // A fatal assertion cannot be used in a function that returns a value, so a missing
        // property is reported here and the pointer is tested again before use.
        EXPECT_NE(property, nullptr) << name;
        if (property != nullptr) {
            EXPECT_EQ(property->getValueText(text), BX3_OK);
        }
        return text;
    }
    Bx3ErrorCodes_t set(const char* name, const std::string& text)
    {
        // The node takes a writable buffer of fixed size. It is filled with zeros and one byte is
        // left free, so the text stays terminated even when it is cut.
        std::vector<char> buffer(Bx3Node::kEchoSize, '\0');
        text.copy(buffer.data(), buffer.size() - 1);
        return editor_->setPropertyValue(name, buffer.data(), Bx3Node::kEchoSize);
    }
    Bx3ErrorCodes_t call(const char* method, const char* arguments = "")
    {
        char result[256] = {};
        return editor_->callMethod(method, arguments, result, sizeof result);
    }
    // The board fails its answers, bare or with the error, or stays silent:
    // then the editor with the short time-out asks it.
    void silence(bool bare = false, const std::string& error = "")
    {
        sim::BoardUpdater::Faults faults;
        // Silence is what remains when neither a bare failure nor an error text is asked for.
        faults.silent = !bare && error.empty();
        faults.failBare = bare;
        faults.failWith = error;
        updater_.setFaults(faults);
        // The two editors hold their own texts. Values read or set before the switch stay with the
        // editor that was current then.
        editor_ = faults.silent ? &silentBoardEditor_ : &answeredEditor_;
    }
    std::vector<std::string> received() const
    {
        std::vector<std::string> requests;
        for (const std::string& datagram : updater_.getReceived()) {
            requests.push_back(hex(datagram));
        }
        return requests;
    }
    // What the board holds, in protoc's text form on one line.
    std::string storedText() const
    {
        // The stored record is decoded by protoc and not by the code under test, which gives an
        // independent view of its bytes.
        const ProgramRun run = fwp2_test::protoc().decode(
            "Brennix.Uid2.Uid2", updater_.getIdentity().SerializeAsString());
        EXPECT_TRUE(run.succeeded()) << run.output;
        return oneLine(run.output);
    }

    // Declared first because the updater and both editors take its path when they are constructed,
    // and destroyed last for the same reason.
    TestNetworkNamespace ns_;
    sim::BoardUpdater updater_{"IB1", kEditedBoard, ns_.getPath(), nullptr};
    UidEditor answeredEditor_{IpV4Address(kEditedBoard), ns_.getPath(), kReplyTimeoutSeconds};
    UidEditor silentBoardEditor_{IpV4Address(kEditedBoard), ns_.getPath(),
                                 kSilentReplyTimeoutSeconds};
    // Tests start with the long time-out, and silence() moves the pointer when the board is not to
    // answer.
    UidEditor* editor_ = &answeredEditor_;
};

TEST_F(UidEditorTest, ANewEditorShowsThePromptAndOffersItsMembersInOrder)
{
    for (const char* name : {"Mode", "SerialNumber", "HwVersion", "DeviceName", "ManufacturerName",
                             "MacAddress", "EolTestId"}) {
        EXPECT_EQ(value(name), "Press read to get information about the board!") << name;
    }
    // The part number is numeric and cannot show the prompt, so it starts at 0.
    EXPECT_EQ(value("PartNumber"), "0");
    EXPECT_STREQ(editor_->getName(), "FWP2");
    EXPECT_TRUE(editor_->getProperty("Mode")->isReadOnly());
    EXPECT_FALSE(editor_->getProperty("SerialNumber")->isReadOnly());

    PropertyDescriptorList properties;
    ASSERT_EQ(editor_->getPropertyList(&properties), BX3_OK);
    const char* const propertyOrder[] = {"Mode",       "PartNumber", "SerialNumber",
                                         "HwVersion",  "DeviceName", "ManufacturerName",
                                         "MacAddress", "EolTestId"};
    // The count is asserted first, since the loop below uses the descriptors without a null check.
    ASSERT_EQ(properties.getPropertyCount(), 8U);
    for (unsigned int i = 0; i < 8; ++i) {
        EXPECT_STREQ(properties.getPropertyDescriptorByIndex(i)->name, propertyOrder[i]);
    }
    MethodNameList methods;
    ASSERT_EQ(editor_->getMethodList(&methods), BX3_OK);
    ASSERT_EQ(methods.getElementCount(), 3U);
    EXPECT_STREQ(methods.getElement(0), "read");
    EXPECT_STREQ(methods.getElement(1), "writeUid");
    EXPECT_STREQ(methods.getElement(2), "setMode");
    EXPECT_STREQ(editor_->getMethod("setMode")->getManual(), UidEditor::kSetModeManual);
    EXPECT_STREQ(editor_->getMethod("read")->getManual(), "");
    // Showing properties and listing members must not send anything. Only the methods talk to the
    // board.
    EXPECT_TRUE(updater_.getReceived().empty());
}

TEST_F(UidEditorTest, TheTestIdReadsAsLowerCaseHexAndNullPointersWriteNothing)
{
    const unsigned char id[16] = {0x00, 0x01, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                  0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    // Filled beforehand, so that a write made in spite of the null source would show.
    char text[UidEditor::kEolTestIdTextSize] = "untouched";
    UidEditor::eolDataToString(text, nullptr);
    EXPECT_STREQ(text, "untouched");
    // There is nothing to compare here: the call passes when it returns without writing through
    // the null pointer.
    UidEditor::eolDataToString(nullptr, id);
    UidEditor::eolDataToString(text, id);
    // Sixteen bytes give 32 digits, two for each byte with leading zeros kept, and the text is
    // terminated.
    EXPECT_STREQ(text, "00012233445566778899aabbccddeeff");
}

TEST_F(UidEditorTest, ReadShowsTheBoardsModeAndRecord)
{
    const std::string before = threadNetwork();
    EXPECT_EQ(call("read"), BX3_OK);
    // The socket was made in the board's network; this thread stays in its own.
    EXPECT_EQ(threadNetwork(), before);

    EXPECT_EQ(value("Mode"), "APPLICATION MODE");
    // The node shows the lower 32 bits as a signed number, so 0xFFFFFFFF reads as -1.
    EXPECT_EQ(value("PartNumber"), "-1");
    EXPECT_EQ(value("SerialNumber"), "S-0001");
    EXPECT_EQ(value("HwVersion"), "V12_AAAA");
    EXPECT_EQ(value("DeviceName"), "IB-HDMI");
    EXPECT_EQ(value("ManufacturerName"), "Brennix");
    // The record has two addresses and the node shows the first.
    EXPECT_EQ(value("MacAddress"), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(value("EolTestId"), "000102030405060708090a0b0c0d0e0f");
    // The mode is asked before the identity, with one request for each.
    EXPECT_EQ(received(), (std::vector<std::string>{kGetMode, kGetUid}));
}

TEST_F(UidEditorTest, ARecordWithoutMacOrTestIdShowsThemEmpty)
{
    Brennix::Uid2::Uid2 bare = sim::BoardUpdater::seatIdentity(73402208, "S-2");
    // Two bytes instead of six: the text has one pair for each byte present, without padding.
    bare.add_macaddress(bytes("0A 0B"));
    updater_.setIdentity(bare);
    updater_.setMode(Brennix::Fwp2Protocol::UPDATE_MODE);
    EXPECT_EQ(call("read"), BX3_OK);
    EXPECT_EQ(value("Mode"), "UPDATE MODE");
    EXPECT_EQ(value("PartNumber"), "73402208");
    EXPECT_EQ(value("MacAddress"), "0A:0B");
    // A test id that the record does not hold reads as empty, which differs from the text shown
    // when the board gave no answer.
    EXPECT_EQ(value("EolTestId"), "");
}

TEST_F(UidEditorTest, ASilentBoardReadsAsNoResponseAfterBothTimeOuts)
{
    silence();
    // A board that does not answer is not an error of the method. The outcome shows in the
    // properties.
    EXPECT_EQ(call("read"), BX3_OK);

    EXPECT_EQ(value("Mode"), "n/a");
    EXPECT_EQ(value("PartNumber"), "0");
    for (const char* name : {"SerialNumber", "HwVersion", "DeviceName", "ManufacturerName",
                             "MacAddress", "EolTestId"}) {
        EXPECT_EQ(value(name), "No response") << name;
    }
    // The second request goes out although the first timed out, so this read lasts two time-outs,
    // about two seconds with the short setting.
    EXPECT_EQ(received(), (std::vector<std::string>{kGetMode, kGetUid}));
}

struct HwVersionCase
{
    const char* text;
    // A fragment of the command in protoc's one-line form. It need not be the whole version.
    const char* sent;
};

class UidEditorHwVersionTest : public UidEditorTest,
                               public ::testing::WithParamInterface<HwVersionCase>
{
};

TEST_P(UidEditorHwVersionTest, WriteUidSendsTheVersionTheTextGives)
{
    // The read comes first so that the node holds the board's record, and only the version then
    // differs from it.
    ASSERT_EQ(call("read"), BX3_OK);
    ASSERT_EQ(set("HwVersion", GetParam().text), BX3_OK);
    EXPECT_EQ(call("writeUid"), BX3_OK);

    const std::vector<std::string> requests = received();
    // The read sent two requests, mode and identity. writeUid sent three: it fetches the current
    // record, writes the changed one and fetches again to compare.
    ASSERT_EQ(requests.size(), 5U);
    EXPECT_EQ(requests[2], kGetUid);
    EXPECT_EQ(requests[4], kGetUid) << "the read-back";
    // The write is the fourth request. Its prefix is removed because protoc decodes a bare
    // message.
    const std::string body = fwp2_test::requestBody(bytes(requests[3].c_str()));
    const ProgramRun run = fwp2_test::protoc().decode("Brennix.Fwp2Protocol.Command", body);
    ASSERT_TRUE(run.succeeded()) << run.output;
    const std::string text = oneLine(run.output);
    EXPECT_NE(text.find(GetParam().sent), std::string::npos) << text;
}

// Each variant is its character's distance from 'A', kept in one byte. 'D' gives 3 and 'a' gives
// 97 - 65 = 32, so case matters. '9' gives 57 - 65 = -8, which is stored as 248. The two digits
// after the V are read separately: V37 is major 3, minor 7.
INSTANTIATE_TEST_SUITE_P(
    Forms, UidEditorHwVersionTest,
    ::testing::Values(
        HwVersionCase{"V12_ABCD",
                      "hwversion { majorversion: 1 minorversion: 2 smdvariant: 0 thdvariant: 1 "
                      "productvariant: 2 moddingvariant: 3 }"},
        HwVersionCase{"v12_abcd",
                      "smdvariant: 32 thdvariant: 33 productvariant: 34 moddingvariant: 35 }"},
        HwVersionCase{"V12_9ABC", "smdvariant: 248 thdvariant: 0"},
        HwVersionCase{"V37_AAAB", "majorversion: 3 minorversion: 7 smdvariant: 0"}));

TEST_F(UidEditorTest, WriteUidChangesOnlyWhatTheNodeShowsDifferently)
{
    // A major of 10 reads "V102_AAAA", which the text form cannot give back.
    Brennix::Uid2::Uid2 board = fullRecord();
    board.mutable_hwversion()->set_majorversion(10);
    updater_.setIdentity(board);
    ASSERT_EQ(call("read"), BX3_OK);
    ASSERT_EQ(value("HwVersion"), "V102_AAAA");

    // Unchanged, the board gets its own record back, to the bit.
    EXPECT_EQ(call("writeUid"), BX3_OK);
    // The unchanged version text must not be parsed back, as "V102_AAAA" would not give major 10
    // again. Comparing the serialized bytes also covers fields that the node does not show.
    EXPECT_EQ(updater_.getIdentity().SerializeAsString(), board.SerializeAsString());

    ASSERT_EQ(set("SerialNumber", "S-0002"), BX3_OK);
    // Replaces the first address only. The expected record below keeps the second one.
    ASSERT_EQ(set("MacAddress", "02:00:00:00:00:01"), BX3_OK);
    // A test id may be shorter than 16 bytes: these four digits become two bytes.
    ASSERT_EQ(set("EolTestId", "00ff"), BX3_OK);
    EXPECT_EQ(call("writeUid"), BX3_OK);
    Brennix::Uid2::Uid2 expected = board;
    expected.set_serialnumber("S-0002");
    expected.set_macaddress(0, bytes("02 00 00 00 00 01"));
    expected.set_eoltestid(bytes("00 FF"));
    EXPECT_EQ(updater_.getIdentity().SerializeAsString(), expected.SerializeAsString())
        << storedText();
}

TEST_F(UidEditorTest, ATextLongerThanTheNodeHoldsStaysWholeUnlessEdited)
{
    Brennix::Uid2::Uid2 board = fullRecord();
    const std::string longName(80, 'n');
    board.set_devicename(longName);
    updater_.setIdentity(board);
    ASSERT_EQ(call("read"), BX3_OK);
    // The board's name has 80 characters and the node shows only the first kTextLength of them.
    ASSERT_EQ(value("DeviceName"), std::string(UidEditor::kTextLength, 'n'));
    EXPECT_EQ(call("writeUid"), BX3_OK);
    // The cut text was not edited, so it counts as unchanged and the full name goes back. Writing
    // what the node shows would have shortened it.
    EXPECT_EQ(updater_.getIdentity().devicename(), longName);
}

TEST_F(UidEditorTest, APartNumberKeepsTheBoardsUpperHalf)
{
    Brennix::Uid2::Uid2 board = fullRecord();
    // Upper half 1, lower half 0xFFFFFFFF. The node shows only the lower half, so this reads as -1
    // just as 0xFFFFFFFF does.
    board.set_partnumber(0x00000001FFFFFFFFULL);
    updater_.setIdentity(board);
    ASSERT_EQ(call("read"), BX3_OK);
    ASSERT_EQ(value("PartNumber"), "-1");
    EXPECT_EQ(call("writeUid"), BX3_OK);
    EXPECT_EQ(updater_.getIdentity().partnumber(), 0x00000001FFFFFFFFULL);

    ASSERT_EQ(set("PartNumber", "-2"), BX3_OK);
    EXPECT_EQ(call("writeUid"), BX3_OK);
    // -2 is 0xFFFFFFFE in 32 bits. It replaces the lower half, and the upper 1 comes from the
    // board's record.
    EXPECT_EQ(updater_.getIdentity().partnumber(), 0x00000001FFFFFFFEULL);
}

struct BadText
{
    const char* property;
    const char* text;
};

class UidEditorBadTextTest : public UidEditorTest, public ::testing::WithParamInterface<BadText>
{
};

TEST_P(UidEditorBadTextTest, ATextThatDoesNotParseWritesNothing)
{
    ASSERT_EQ(call("read"), BX3_OK);
    // Setting the text succeeds, because its form is checked only when writeUid has to turn it
    // into a record.
    ASSERT_EQ(set(GetParam().property, GetParam().text), BX3_OK);
    EXPECT_EQ(call("writeUid"), BX3_INVALID_VALUE);
    // The third request is writeUid fetching the current record. No write follows it, so a bad
    // text in one property keeps the whole record from being sent.
    EXPECT_EQ(received(), (std::vector<std::string>{kGetMode, kGetUid, kGetUid}));
    EXPECT_EQ(updater_.getIdentity().SerializeAsString(), fullRecord().SerializeAsString());
}

// The versions lack a digit, lack a variant letter, or are the text left by a read without an
// answer. The addresses have five pairs, seven pairs, a digit that is not hex, and a missing
// colon. The test ids hold a character that is not hex and an odd number of digits.
INSTANTIATE_TEST_SUITE_P(
    Texts, UidEditorBadTextTest,
    ::testing::Values(BadText{"HwVersion", "V1_ABCD"}, BadText{"HwVersion", "V12_ABC"},
                      BadText{"HwVersion", "No response"}, BadText{"MacAddress", "00:1A:2B:3C:4D"},
                      BadText{"MacAddress", "00:1A:2B:3C:4D:5E:6F"},
                      BadText{"MacAddress", "00:1A:2B:3C:4D:5G"},
                      BadText{"MacAddress", "001A:2B:3C:4D:5E"}, BadText{"EolTestId", "0g"},
                      BadText{"EolTestId", "123"}));

TEST_F(UidEditorTest, AWriteTheBoardDidNotConfirmAnswersTen)
{
    ASSERT_EQ(call("read"), BX3_OK);
    ASSERT_EQ(set("SerialNumber", "S-0003"), BX3_OK);

    // In order: a board that stays silent, one that fails without saying why, and one that fails
    // with an error text. The caller gets the same code for each.
    struct
    {
        bool bare;
        const char* error;
        Bx3ErrorCodes_t result;
    } const cases[] = {{false, "", BX3_INTERNAL_ERROR},
                       {true, "", BX3_INTERNAL_ERROR},
                       {false, "flash locked", BX3_INTERNAL_ERROR}};
    for (const auto& c : cases) {
        // The silent case goes to the other editor, which was neither read nor edited. The later
        // two come back to the editor that holds the new serial number.
        silence(c.bare, c.error);
        EXPECT_EQ(call("writeUid"), c.result) << c.bare << c.error;
    }
    updater_.setFaults({});
    // No new read or set is needed: the failed writes left the edited text in the node, so the
    // same call succeeds once the faults are cleared.
    EXPECT_EQ(call("writeUid"), BX3_OK);
    EXPECT_EQ(updater_.getIdentity().serialnumber(), "S-0003");
}

// What the board holds is read back: a board that says success and keeps
// another record is a failed write.
TEST_F(UidEditorTest, ARecordTheBoardKeepsOtherwiseAnswersTen)
{
    ASSERT_EQ(call("read"), BX3_OK);
    ASSERT_EQ(set("DeviceName", "Edited"), BX3_OK);
    // The board now answers the write with success but stores the record without its device name,
    // so only the read-back can tell.
    updater_.setDropsDeviceName(true);
    EXPECT_EQ(call("writeUid"), BX3_INTERNAL_ERROR);
    // The failure code does not mean that nothing changed. The board did take the record, without
    // the name.
    EXPECT_EQ(updater_.getIdentity().devicename(), "");
    EXPECT_EQ(received().back(), kGetUid);

    updater_.setDropsDeviceName(false);
    // The node still holds "Edited", so repeating the write is enough to repair the board.
    EXPECT_EQ(call("writeUid"), BX3_OK);
    EXPECT_EQ(updater_.getIdentity().devicename(), "Edited");
}

TEST_F(UidEditorTest, SetModeTakesOnlyABootModeNumber)
{
    ASSERT_EQ(call("read"), BX3_OK);
    // A number that is not a mode, a word, an empty text, a number with a trailing letter, and one
    // too large for 32 bits.
    for (const char* text : {"5", "abc", "", "30x", "99999999999"}) {
        EXPECT_EQ(call("setMode", text), BX3_INVALID_VALUE) << text;
    }
    // Both requests come from the read, so the refused texts sent nothing, and the mode shown
    // stays as it was.
    EXPECT_EQ(received().size(), 2U);
    EXPECT_EQ(value("Mode"), "APPLICATION MODE");

    EXPECT_EQ(call("setMode", "20"), BX3_OK);
    EXPECT_EQ(updater_.getMode(), Brennix::Fwp2Protocol::UPDATE_MODE);
    // Prefix 4, then 2A 02 for field 5 with two bytes, and 08 14 for mode 20.
    EXPECT_EQ(received().back(), "04 2A 02 08 14");
    // What was read before the switch no longer counts: the number goes back to 0 and the texts to
    // the prompt until the next read.
    EXPECT_EQ(value("PartNumber"), "0");
    for (const char* name : {"Mode", "SerialNumber", "HwVersion", "DeviceName", "ManufacturerName",
                             "MacAddress", "EolTestId"}) {
        EXPECT_EQ(value(name), UidEditor::kPrompt) << name;
    }
}

TEST_F(UidEditorTest, SetModeSucceedsWhetherOrNotTheBoardAnswers)
{
    silence();
    // A missing reply is still a success here, unlike in writeUid, where it is an error.
    EXPECT_EQ(call("setMode", "30"), BX3_OK);
    // One request and no repeat after the time-out. 1E is mode 30.
    EXPECT_EQ(received(), (std::vector<std::string>{"04 2A 02 08 1E"}));
    EXPECT_EQ(value("Mode"), UidEditor::kPrompt);
}

TEST_F(UidEditorTest, ANamespaceThatCannotBeHadAnswersTenAndSendsNothing)
{
    // The first path does not exist. The second can be opened but is a namespace of another kind,
    // so entering it as a network fails.
    for (const char* path : {"/nonexistent/ns/net", "/proc/self/ns/uts"}) {
        UidEditor unreachable(IpV4Address(kEditedBoard), path, kReplyTimeoutSeconds);
        for (const char* method : {"read", "writeUid"}) {
            char result[64] = {};
            EXPECT_EQ(unreachable.callMethod(method, "", result, sizeof result), BX3_INTERNAL_ERROR)
                << path << " " << method;
        }
        char result[64] = {};
        EXPECT_EQ(unreachable.callMethod("setMode", "30", result, sizeof result),
                  BX3_INTERNAL_ERROR);
        std::string mode;
        EXPECT_EQ(unreachable.getProperty("Mode")->getValueText(mode), BX3_OK);
        // The read and the mode change failed before any exchange, so the properties keep the
        // prompt and do not turn to "No response".
        EXPECT_EQ(mode, UidEditor::kPrompt);
    }
    // Had a call gone on in the thread's own network after the failure, a request could have gone
    // out from there. The board must have seen none.
    EXPECT_TRUE(updater_.getReceived().empty());
}

}  // namespace
