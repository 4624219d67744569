/*
 * Builds the UID branch of the object tree from a record image written into a recording storage,
 * then reads nodes and properties back as text. The creator shows the head and the MAC itself and
 * offers each option to its handlers in the order they were added, until one takes it. The storage
 * has to be filled before the build, as that is when the record's contents end up in the tree.
 * Further cases cover counts that are too large, short data, an invalid record and a failing read.
 */
#include "Uid2RecordImage.h"
#include "identity/uid2/AddonBoardNodeOptionHandler.h"
#include "identity/uid2/EolTestNodeOptionHandler.h"
#include "identity/uid2/NodeTreeCreator.h"
#include "identity/uid2/PackageNodeOptionHandler.h"
#include "identity/uid2/Uid.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/ChildNodeNameList.h"
#include "objecttree/Property.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Uid2::Uid;
using uid2_test::counting;
using uid2_test::kEepromSize;
using uid2_test::kOptionArea;
using uid2_test::writeHead;
using uid2_test::writeOption;
using Names = std::vector<std::string>;

// Supplies the add-on handler with node names and a display name. The enum can hold any unsigned
// char, but there are nine names, so an index above 8 would read past the table; the cap on the
// add-on count keeps it within.
struct Boards
{
    enum Index : unsigned char {};
    static const char* getNodeName(Index index)
    {
        static const char* const kNames[] = {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"};
        return kNames[index];
    }
    static const char* getName(Index) { return "Board"; }
};

// Collects the child names in list order, duplicates included, so tests can check order and count
// together.
Names children(const std::shared_ptr<Bx3Node>& node)
{
    ChildNodeNameList list;
    EXPECT_EQ(node->getChildNodeList(&list, false), BX3_OK);
    Names names;
    for (unsigned int i = 0; i < list.getElementCount(); ++i) {
        names.push_back(list.getElement(i));
    }
    return names;
}

std::string value(const std::shared_ptr<Bx3Node>& node, const char* property)
{
    const std::shared_ptr<Property> found = node->getPropertyPointer(property);
    std::string text;
    if (!found || found->getValueText(text) != BX3_OK) {
        return "<none>";
    }
    return text;
}

// Counts the options it is asked about and takes none.
class CountingHandler : public Uid2::NodeTreeCreator::OptionHandler
{
public:
    ErrorCode createNodesForOption(Uid::OptionIterator*, std::shared_ptr<Bx3Node>) override
    {
        ++asked;
        // A non-zero code tells the creator that the option was not taken, so it goes on to the
        // next handler.
        return ErrorCode(1);
    }
    int asked = 0;
};

// A record on a fresh storage, the end-of-line and add-on handlers, and the
// branch built under a parent of its own.
class Uid2NodeTreeTest : public ::testing::Test
{
protected:
    // Creates the branch under parent_ and returns its UID node. A test that builds more than once
    // needs a new parent each time.
    std::shared_ptr<Bx3Node> build()
    {
        Uid2::NodeTreeCreator creator(&record_, "PRODUCT");
        // Added first so that it sees every option before a later handler can take it.
        EXPECT_FALSE(creator.addOptionHandler(&offered_).hasError());
        EXPECT_FALSE(creator.addOptionHandler(&eolTest_).hasError());
        EXPECT_FALSE(creator.addOptionHandler(&addon_).hasError());
        // Adding the same handler twice is refused with code 1; otherwise it would count each
        // option twice.
        EXPECT_EQ(creator.addOptionHandler(&offered_).getValue(), 1u);
        EXPECT_FALSE(creator.build(parent_).hasError());
        return parent_->getChildNode("UID");
    }

    RecordingStorage storage_{kEepromSize};
    // Keeps a pointer to the storage, so it has to be declared after it.
    Uid record_{&storage_};
    std::shared_ptr<Bx3Node> parent_ = std::make_shared<Bx3Node>("MANAGEMENT");
    CountingHandler offered_;
    Uid2::EolTestNodeOptionHandler eolTest_;
    Uid2::AddonBoardNodeOptionHandler<Boards> addon_;
};

TEST_F(Uid2NodeTreeTest, AValidRecordShowsItsHeadMacAndOptions)
{
    writeHead(storage_, 4);
    uint32_t at = writeOption(storage_, kOptionArea, 20, 0, counting(16));
    // Nine entries of 32 bytes. Entry 1 starts at byte 32 and its part number sits 8 bytes further
    // on, at byte 40.
    std::vector<uint8_t> boards(288, 0);
    boards[32 + 8] = 7;  // entry 1's part number
    // The option's short data, 3, is the number of boards to show, although the data has room for
    // nine.
    at = writeOption(storage_, at, 1, 3, boards);
    at = writeOption(storage_, at, 10, 0, std::vector<uint8_t>(96, 0));
    // A second list: its entries join the same ADDON node.
    writeOption(storage_, at, 1, 1, boards);

    const std::shared_ptr<Bx3Node> uid = build();
    ASSERT_TRUE(uid);
    EXPECT_EQ(value(uid, "UidVersion"), "2.0");
    EXPECT_EQ(value(uid, "ProductName"), "PRODUCT");
    EXPECT_EQ(value(uid, "ManufacturerName"), "Brennix");
    // The part number's text ends in a space, which belongs to the expected value.
    EXPECT_EQ(value(uid, "PartNumber"), "12345678 ");
    EXPECT_EQ(value(uid, "SerialNumber"), "A1B2C3");
    EXPECT_EQ(value(uid, "HwVersion"), "V12_AAAA");
    EXPECT_TRUE(uid->getPropertyPointer("HwVersion")->isReadOnly());
    // Option 10 has no handler here; every option was offered once.
    EXPECT_EQ(children(uid), (Names{"MACADDRESS", "EOLTEST", "ADDON"}));
    // Four options were written: 20, 1, 10 and 1 again. Option 10 is counted although no handler
    // here takes it.
    EXPECT_EQ(offered_.asked, 4);
    EXPECT_EQ(value(uid->getChildNode("MACADDRESS"), "0"), "00:1A:2B:3C:4D:5E");
    EXPECT_EQ(value(uid->getChildNode("EOLTEST"), "EolTestId"), "000102030405060708090a0b0c0d0e0f");

    const std::shared_ptr<Bx3Node> addonNode = uid->getChildNode("ADDON");
    // Three entries come from the first list and one from the second. Names restart with each
    // list, so B0 appears twice.
    EXPECT_EQ(children(addonNode), (Names{"B0", "B1", "B2", "B0"}));
    const std::shared_ptr<Bx3Node> board = addonNode->getChildNode("B1");
    EXPECT_EQ(value(board, "PartNumber"), "7 ");
    EXPECT_EQ(value(board, "SerialNumber"), "");
    EXPECT_EQ(value(board, "HwVersion"), "V00_AAAA");
    EXPECT_EQ(value(board, "Name"), "Board");
}

TEST_F(Uid2NodeTreeTest, TheAddonCountIsCappedAtNine)
{
    struct Case
    {
        uint8_t shortData;
        size_t nodes;
    };
    // The count comes from the record and may be anything a byte holds. Zero still creates an
    // empty ADDON node, while 12 and 200 stop at nine, the number of entries in the data and of
    // names in Boards.
    for (const Case c : {Case{0, 0}, Case{9, 9}, Case{12, 9}, Case{200, 9}}) {
        SCOPED_TRACE(int(c.shortData));
        // A fresh parent keeps the UID node of the previous round from being found in this one.
        parent_ = std::make_shared<Bx3Node>("MANAGEMENT");
        writeHead(storage_, 1);
        writeOption(storage_, kOptionArea, 1, c.shortData, std::vector<uint8_t>(288, 0));
        const std::shared_ptr<Bx3Node> uid = build();
        ASSERT_TRUE(uid->getChildNode("ADDON"));
        EXPECT_EQ(children(uid->getChildNode("ADDON")).size(), c.nodes);
    }
}

// Entries beyond a short data length load as zeros; the node is still made.
TEST_F(Uid2NodeTreeTest, AnEntryOutsideItsOptionShowsZeros)
{
    writeHead(storage_, 1);
    // Entry 1 spans bytes 32 to 63, but the data ends at 39, just before its part number at byte
    // 40. The 0x11 filler would show up if any of it were used for that number.
    std::vector<uint8_t> data(40, 0x11);
    writeOption(storage_, kOptionArea, 1, 2, data);
    const std::shared_ptr<Bx3Node> board = build()->getChildNode("ADDON")->getChildNode("B1");
    ASSERT_TRUE(board);
    EXPECT_EQ(value(board, "PartNumber"), "0 ");
}

TEST_F(Uid2NodeTreeTest, AnInvalidRecordShowsItOnEveryProperty)
{
    // Nothing was written to the storage, so the record has no valid head.
    const std::shared_ptr<Bx3Node> uid = build();
    ASSERT_TRUE(uid);
    for (const char* name : {"UidVersion", "ProductName", "ManufacturerName", "PartNumber",
                             "SerialNumber", "HwVersion"}) {
        EXPECT_EQ(value(uid, name), "Invalid UID Content") << name;
    }
    // No MAC can be read from it and no option is walked.
    EXPECT_EQ(children(uid), Names{});
    EXPECT_EQ(offered_.asked, 0);
}

TEST_F(Uid2NodeTreeTest, TheMacFieldThatCannotBeReadDropsMacAddress)
{
    writeHead(storage_, 0);
    // Fails only reads that start at offset 40, where the MAC is read. The rest of the record
    // stays readable, so just the MACADDRESS node is missing.
    storage_.failRead = [](uint32_t offset, uint32_t) { return offset == 40; };
    const std::shared_ptr<Bx3Node> uid = build();
    EXPECT_EQ(children(uid), Names{});
    EXPECT_EQ(value(uid, "SerialNumber"), "A1B2C3");
}

TEST(Uid2PackageNode, OptionTenShowsThePackage)
{
    RecordingStorage storage(kEepromSize);
    writeHead(storage, 1);
    std::vector<uint8_t> package(96, 0);
    package[0] = 4;  // rc
    package[1] = 3;  // hotfix
    package[2] = 2;  // minor
    package[3] = 1;  // major
    // 29/02/2024 13:45: minute 0-5, hour 6-10, day 11-15, month 16-19, year 20-31.
    const uint32_t date = 45u | (13u << 6) | (29u << 11) | (2u << 16) | (2024u << 20);
    // Stored with the lowest byte first: the packed date is 0x7E82EB6D and goes in as 6D EB 82 7E.
    for (unsigned int i = 0; i < 4; ++i) {
        package[4 + i] = static_cast<uint8_t>(date >> (8 * i));
    }
    package[8] = 1;  // Subversion
    package[12] = 0x00;
    package[13] = 0x10;  // 4096 bytes
    package[16] = 12;    // job 12
    const std::string job = "nightly";
    // The text follows the four-byte job number at 16. The zeros left in the buffer end it.
    std::copy(job.begin(), job.end(), package.begin() + 20);
    package[56] = 0x39;
    package[57] = 0x30;  // revision 12345
    const std::string reference = "release/2.1";
    std::copy(reference.begin(), reference.end(), package.begin() + 72);
    writeOption(storage, kOptionArea, 10, 0, package);

    const Uid record(&storage);
    auto parent = std::make_shared<Bx3Node>("MANAGEMENT");
    Uid2::NodeTreeCreator creator(&record, "PRODUCT");
    Uid2::PackageNodeOptionHandler handler;
    creator.addOptionHandler(&handler).ignoreErrorCheck();
    creator.build(parent).ignoreErrorCheck();
    const std::shared_ptr<Bx3Node> node = parent->getChildNode("UID")->getChildNode("PACKAGE");
    ASSERT_TRUE(node);
    // The bytes lie in the reverse of the printed order, so 4, 3, 2, 1 reads as v1.2.3b4.
    EXPECT_EQ(value(node, "Version"), "v1.2.3b4");
    EXPECT_EQ(value(node, "Updated"), "29/02/2024 13:45");
    EXPECT_EQ(value(node, "Length"), "4096");
    // The Subversion choice at byte 8 decides how the revision is read and labelled: 0x39 + 0x30 *
    // 256 = 12345.
    EXPECT_EQ(value(node, "Vcs"), "SVN: 12345");
    EXPECT_EQ(value(node, "Reference"), "release/2.1");
    EXPECT_EQ(value(node, "BuildJob"), "nightly #12");
}

}  // namespace
