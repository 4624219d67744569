// A board's initialisation against the chassis's emulated boards: what it
// reads of the board, what it shows of it, and the slot and firmware checks
// that decide the state it ends in.
#include "BoardFrame.h"
#include "RecordingBoardServices.h"
#include "boards/Board.h"
#include "objecttree/NodeStructure.h"
#include "objecttree/PropertyDescriptorList.h"
#include "sim/BoardEmulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using board_frame::BoardFrame;
using board_frame::eventually;
using Identity = sim::BoardEmulator::Identity;

// A board that answers nothing costs two 5 s waits before init gives up.
constexpr int kSilentBoardPatienceMs = 60000;

// The frame is initialised but not started here: each test first seats its boards and sets up the
// services, then calls start(), so that the first initialisation already meets them.
class BoardInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs without the control
        // network or an initialised frame.
        ASSERT_TRUE(frame_.control.isReady());
        ASSERT_EQ(frame_.init(), 0);
    }
    // How often the node has a property of that name.
    int countProperties(const std::string& path, const std::string& name)
    {
        std::shared_ptr<Bx3Node> node =
            NodeStructure::getInstance()->getNode(NodePath(path.c_str()));
        PropertyDescriptorList list;
        if (!node || node->getPropertyList(&list) != BX3_OK) {
            // -1 keeps a missing node or a failed listing apart from a node that merely lacks the
            // property.
            return -1;
        }
        int count = 0;
        for (unsigned int i = 0; i < list.getPropertyCount(); ++i) {
            count += name == list.getPropertyDescriptorByIndex(i)->name ? 1 : 0;
        }
        return count;
    }

    // Declared before the frame, which is given its address: members are destroyed in reverse
    // order, so the services outlive the frame.
    RecordingBoardServices services_;
    BoardFrame frame_{BoardFrame::withServices(&services_)};
};

TEST_F(BoardInitTest, AnInputBoardShowsTheIdentityItReports)
{
    // The identity is given as product name, serial number, part number and package version; an
    // empty answer from seat() means the board was seated.
    ASSERT_EQ(frame_.seat("IB2", "IB", Identity{"ZARN-4IB-E", "SN-4711", "73405501", "v1.2.3b4"}),
              "");
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("IB2", "Operational")) << frame_.status("IB2");

    EXPECT_EQ(frame_.get("/SYS/IB2", "ProductName"), "ZARN-4IB-E");
    EXPECT_EQ(frame_.get("/SYS/IB2", "SerialNumber"), "SN-4711");
    EXPECT_EQ(frame_.get("/SYS/IB2", "PartNumber"), "73405501");
    EXPECT_EQ(frame_.get("/SYS/IB2", "PackageVersion"), "v1.2.3b4");
    EXPECT_EQ(frame_.get("/SYS/IB2", "VideoInput"), "1;1;1;1");
    EXPECT_EQ(frame_.get("/SYS/IB2", "VideoOutput"), "");
    EXPECT_EQ(frame_.board("IB2")->getUidProductPartNumber(), "73405501");

    sim::BoardEmulator* board = frame_.emulator("IB2");
    for (const char* read :
         {"GET /MANAGEMENT/UID.ProductName", "GET /MANAGEMENT/UID.SerialNumber",
          "GET /MANAGEMENT/UID.PartNumber", "GET /SYS/VALIDITY.VideoInput",
          "GET /SYS/VALIDITY.VideoOutput", "GET /SYS/VALIDITY.AudioInput",
          "GET /SYS/VALIDITY.AudioOutput", "GET /MANAGEMENT/UID/PACKAGE.Version"}) {
        // Exactly one: an initialisation that asked the same thing twice would fail here, as would
        // one that left a read out.
        EXPECT_EQ(board->countReceived(read), 1u) << read;
    }
    // The port validity the board reported, for the port configurators.
    Board* ib2 = frame_.board("IB2");
    // Port indexes count from 0, so 3 is the last of the four inputs reported as "1;1;1;1" and 4
    // is already outside the list. An index outside the list is answered with false, as is output
    // 0 of a board that reported no video outputs.
    EXPECT_TRUE(ib2->getPortValidity(LAYER_VIDEO, PORT_INPUT, 3));
    EXPECT_FALSE(ib2->getPortValidity(LAYER_VIDEO, PORT_INPUT, 4));
    EXPECT_FALSE(ib2->getPortValidity(LAYER_VIDEO, PORT_OUTPUT, 0));
    EXPECT_TRUE(ib2->getPortValidity(LAYER_AUDIO, PORT_INPUT, 0));
    // No validity is read for this port type, so the answer is false even at index 0.
    EXPECT_FALSE(ib2->getPortValidity(LAYER_VIDEO, PORT_VCP, 0));
}

TEST(BoardValidityTest, ReadsTheBitsUpToTheFirstOtherCharacter)
{
    struct Case
    {
        const char* text;
        std::vector<bool> list;
    };
    // Semicolons are skipped wherever they stand and are not required between bits. Any other
    // character ends the reading: "1;0x1" gives true and false, and the 1 after the x is not
    // taken.
    const Case cases[] = {
        {"1;1;0;1", {true, true, false, true}},
        {"1101", {true, true, false, true}},
        {"", {}},
        {"1;0x1", {true, false}},
        {";;1", {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const String text(c.text);
        // Filled beforehand to show that parsing replaces the old content: for the empty text the
        // six entries must be gone, not kept or added to.
        std::vector<bool> list = {true, true, true, true, true, true};
        Board::parseValidityProperty(&text, &list);
        EXPECT_EQ(list, c.list);
    }
}

TEST_F(BoardInitTest, ABoardInASlotOfAnotherKindIsInWrongSlot)
{
    struct Case
    {
        const char* slot;
        // The kind selects the emulated board, the product is the name it reports. The slot check
        // goes by the name: an IB board called "X" is accepted in OB2.
        const char* kind;
        const char* product;
        const char* status;
        // Empty: no line about the slot at all.
        const char* line;
    };
    const Case cases[] = {
        {"OB1", "IB", "ZARN-4IB", "In Wrong Slot",
         "Board inserted into wrong slot (Output Slot 1) (Board: ZARN-4IB)"},
        {"IB3", "OB", "ZARN-4OB", "In Wrong Slot",
         "Board inserted into wrong slot (Input Slot 3) (Board: ZARN-4OB)"},
        {"LS1", "OB", "ZARN-4OB", "In Wrong Slot", ""},
        // Too short a name to tell the kind by.
        {"OB2", "IB", "X", "Operational", ""},
    };
    for (const Case& c : cases) {
        // Each case has a slot of its own, so one frame carries them all and is started once.
        ASSERT_EQ(frame_.seat(c.slot, c.kind, Identity{c.product, "", "", ""}), "") << c.slot;
    }
    frame_.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_TRUE(frame_.waitForStatus(c.slot, c.status)) << frame_.status(c.slot);
        // The product name is shown even by a board in the wrong slot, because the identity is
        // read before the slot is judged.
        EXPECT_EQ(frame_.get(std::string("/SYS/") + c.slot, "ProductName"), c.product);
        if (*c.line != '\0') {
            EXPECT_TRUE(frame_.log.waitFor(c.line));
        }
        // Told nothing of EDIDs, settings or configurations.
        for (const std::string& command : frame_.emulator(c.slot)->getReceivedCommands()) {
            // The accepted board is left out, since it goes through the rest of the initialisation
            // and may be sent these commands.
            if (std::string(c.status) == "In Wrong Slot") {
                EXPECT_EQ(command.find("/EDID"), std::string::npos) << command;
                // rfind with position 0 matches only at the start, so a "SET " further inside a
                // command does not count.
                EXPECT_EQ(command.rfind("SET ", 0), std::string::npos) << command;
            }
        }
    }
    // A missing line cannot be waited for, so the log is searched only after the loop above has
    // waited for every slot's final state.
    for (const std::string& line : frame_.log.lines()) {
        EXPECT_EQ(line.find("(Board: X)"), std::string::npos) << line;
        EXPECT_EQ(line.find("Output Slot 2"), std::string::npos) << line;
    }
}

TEST_F(BoardInitTest, AnAudioBoardSeatedInAnLsSlotReloadsTheAudioRoutesOfItsPorts)
{
    // Seated without an identity, the board reports the emulator's own, whose part number is
    // checked below.
    ASSERT_EQ(frame_.seat("LS1", "LS"), "");
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("LS1", "Operational")) << frame_.status("LS1");
    EXPECT_EQ(frame_.get("/SYS/LS1", "PartNumber"), "73405512");
    // The main slots take audio ports 1 to 24, so the first LS board, with sixteen ports, covers
    // 25 to 40.
    EXPECT_TRUE(
        frame_.log.waitFor("HW configuration has changed, reset audio XP for input ports [25-40]"));
}

TEST_F(BoardInitTest, OutdatedFirmwareIsQueuedOnlyWhileBoardsAreUpdatedAutomatically)
{
    struct Case
    {
        const char* slot;
        const char* version;
        bool autoUpdate;
        const char* status;
    };
    // Equal to the required version is not outdated: IB2 goes into service while the other two are
    // updated.
    const Case cases[] = {
        {"IB1", "v1.0.0b1", true, "FirmwareUpdate"},
        {"IB2", "v2.0.0b1", true, "Operational"},
        // Unreadable: the zero version, outdated as well.
        {"IB3", "beta", true, "FirmwareUpdate"},
    };
    // Set before start(), because the boards are judged against these values while they
    // initialise. With accept set, a requested update is taken on and the board moves to
    // FirmwareUpdate; a refused one would leave it where it is.
    services_.supportedVersion = ZarnVersion("v2.0.0b1");
    services_.accept = true;
    frame_.manager->setAutoUpdateBoards(true);
    for (const Case& c : cases) {
        ASSERT_EQ(frame_.seat(c.slot, "IB", Identity{"", "", "", c.version}), "") << c.slot;
    }
    frame_.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_TRUE(frame_.waitForStatus(c.slot, c.status)) << frame_.status(c.slot);
    }
    EXPECT_TRUE(
        frame_.log.waitFor("Board has unsupported firmware, v1.0.0b1, Required firmware "
                           "version is v2.0.0b1. Queued to update."));
    // Until the update has run, the board still shows the version it reported.
    EXPECT_EQ(frame_.get("/SYS/IB1", "PackageVersion"), "v1.0.0b1");
    // The request is recorded while the frame runs, so it is polled for. The whole entry must be
    // "IB1": an update asked for with force options would be recorded with those words after the
    // name.
    EXPECT_TRUE(eventually([&] {
        const std::vector<std::string> queued = services_.updates();
        return std::find(queued.begin(), queued.end(), "IB1") != queued.end();
    }));
}

// The update would be refused at every pass of Initializing: the board
// goes into service with its firmware instead.
TEST_F(BoardInitTest, OutdatedFirmwareIsKeptWhenThePackageCannotBeRead)
{
    services_.supportedVersion = ZarnVersion("v2.0.0b1");
    // Updates would be accepted, so the empty list below comes from the unreadable package and not
    // from a refusal.
    services_.accept = true;
    services_.packageReadable = false;
    frame_.manager->setAutoUpdateBoards(true);
    ASSERT_EQ(frame_.seat("IB1", "IB", Identity{"", "", "", "v1.0.0b1"}), "");
    frame_.start();
    EXPECT_TRUE(frame_.waitForStatus("IB1", "Operational")) << frame_.status("IB1");
    EXPECT_TRUE(
        frame_.log.waitFor("Board has unsupported firmware, v1.0.0b1, Required firmware "
                           "version is v2.0.0b1. The package cannot be read, the board keeps "
                           "its firmware."));
    EXPECT_TRUE(services_.updates().empty());
    EXPECT_EQ(frame_.get("/SYS/IB1", "PackageVersion"), "v1.0.0b1");
}

TEST_F(BoardInitTest, WithoutAutomaticUpdatesAnyVersionIsAccepted)
{
    services_.supportedVersion = ZarnVersion("v2.0.0b1");
    // The version is as outdated as in the tests above; only this switch differs in what decides
    // about updating, and no request may be made at all.
    frame_.manager->setAutoUpdateBoards(false);
    ASSERT_EQ(frame_.seat("IB1", "IB", Identity{"", "", "", "v1.0.0b1"}), "");
    frame_.start();
    EXPECT_TRUE(frame_.waitForStatus("IB1", "Operational")) << frame_.status("IB1");
    EXPECT_TRUE(services_.updates().empty());
}

TEST_F(BoardInitTest, ABoardThatDoesNotTellItsIdentityEndsInError)
{
    ASSERT_EQ(frame_.seat("IB1", "IB"), "");
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));
    // Makes sure the texts were filled once, so that finding them empty later proves they were
    // cleared.
    ASSERT_EQ(frame_.get("/SYS/IB1", "ProductName"), "ZARN-4IB");

    sim::BoardEmulator::Faults silent;
    silent.silent = true;
    // The fault comes before the connection is closed; the other way round, the board could
    // reconnect and still answer.
    frame_.emulator("IB1")->setFaults(silent);
    frame_.emulator("IB1")->closeConnections();
    // Needs the longer patience: the two waits of 5 s alone take 10 s before the state changes.
    EXPECT_TRUE(frame_.waitForStatus("IB1", "Error", kSilentBoardPatienceMs))
        << frame_.status("IB1");
    EXPECT_TRUE(frame_.log.waitFor("Failed to read board identity [IB1]"));
    // Nothing of the earlier connection's answers stands in for the missing ones.
    EXPECT_EQ(frame_.get("/SYS/IB1", "ProductName"), "");
    EXPECT_EQ(frame_.get("/SYS/IB1", "SerialNumber"), "");
    EXPECT_EQ(frame_.get("/SYS/IB1", "PartNumber"), "");
}

TEST_F(BoardInitTest, TheHealthMirrorKeepsTheBoardsOwnTextsOverHealthPropertiesOfTheirName)
{
    ASSERT_EQ(frame_.seat("IB1", "IB", Identity{"ZARN-4IB", "SN-1", "", ""}), "");
    sim::BoardEmulator* board = frame_.emulator("IB1");
    // Both names are also used by the mirror itself, with other values, so a copy of the board's
    // health properties could overwrite or double them.
    board->addProperty("/SYS/HEALTH", "ProductName", "not the board", true);
    board->addProperty("/SYS/HEALTH", "Status", "Fine", true);
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));

    // Each reconnection initialises the mirror again.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        board->closeConnections();
        // Right after the close the status may still read "Operational" from the old connection.
        // The count shows that a new initialisation has begun: the first start sent this read
        // once, so round 0 waits for the second and round 2 for the fourth.
        ASSERT_TRUE(board->waitForCommand("GET /MANAGEMENT/UID.ProductName",
                                          board_frame::kPatienceMs,
                                          static_cast<std::size_t>(round + 2)));
        ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));
    }
    // A health property whose name does not clash is mirrored with the board's value.
    EXPECT_EQ(frame_.get("/HEALTH/IB1", "Temperature0"),
              "41.00 C;0.00;70.00;0.00;80.00;41.00;41.00");
    EXPECT_EQ(frame_.get("/HEALTH/IB1", "ProductName"), "ZARN-4IB");
    EXPECT_EQ(frame_.get("/HEALTH/IB1", "SerialNumber"), "SN-1");
    EXPECT_EQ(frame_.get("/HEALTH/IB1", "Status"), "Operational");
    for (const char* name :
         {"Temperature0", "ProductName", "Status", "SerialNumber", "PartNumber"}) {
        // After four initialisations each name must still be there once; a repeated one would mean
        // the mirror adds properties again on reconnecting.
        EXPECT_EQ(countProperties("/HEALTH/IB1", name), 1) << name;
    }
}

}  // namespace
