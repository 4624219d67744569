// What a board's initialisation and its later notifications carry between
// the board and the rest of the daemon: the emulated EDIDs an input board
// gets, the sink EDIDs an output board reports, the stored port settings
// played back onto a board, the port configurators and the port status
// nodes bound to the board.
#include "BoardFrame.h"
#include "RecordingBoardServices.h"
#include "boards/Board.h"
#include "boards/BoardPortConfigInterface.h"
#include "boards/BoardPortStatusNodeInterface.h"
#include "boards/EdidHandlerInterface.h"
#include "objecttree/DatabaseInitilazier.h"
#include "routing/ForwardAudioLayer.h"
#include "routing/IoSettingsDatabaseModel.h"
#include "routing/VideoLayer.h"
#include "sim/BoardEmulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using board_frame::BoardFrame;
using board_frame::eventually;
using Lines = std::vector<std::string>;

// 512 digits of EDID data, the DisplayID tag, 252 digits of section and
// the block checksum: a full image text with every part told apart.
const std::string kData(512, '1');
const std::string kDisplayId(252, '2');
// 512 + 2 + 252 + 2 = 768 digits, which is 384 bytes or three EDID blocks of 128.
const std::string kImageText = kData + "70" + kDisplayId + "90";

// Plays the daemon's EDID store on both sides: it hands out an image for the ports listed in
// withImage and keeps what output boards report. The lock lets a test poll the stored entries
// while the boards' threads add to them.
class RecordingEdidHandler : public EdidHandlerInterface
{
public:
    struct Stored
    {
        unsigned int index;
        std::string edid;
        std::string displayId;
    };

    // Ports without an image leave the text as it is.
    void getEmulatedEdid(unsigned int portIndex, char* out) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (std::find(withImage.begin(), withImage.end(), portIndex) != withImage.end()) {
            // Writes 769 characters with the terminator, so the caller's buffer must have room for
            // a full image text.
            std::memcpy(out, kImageText.c_str(), kImageText.size() + 1);
        }
    }
    void storeDynamicEdid(unsigned int dynamicIndex, const char* edidText,
                          const char* displayIdText) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stored_.push_back({dynamicIndex, edidText, displayIdText});
    }
    // Gives back a copy, so that the caller can look through it without holding the lock.
    std::vector<Stored> stored()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return stored_;
    }
    // The last image stored for the index; its index is -1 when none is.
    Stored last(unsigned int index)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (auto entry = stored_.rbegin(); entry != stored_.rend(); ++entry) {
            if (entry->index == index) {
                return *entry;
            }
        }
        return {static_cast<unsigned int>(-1), "", ""};
    }

    // Port indexes from zero: port 5 is index 4. Tests fill this without taking the lock, so it
    // has to be done before the boards start and ask for their images.
    std::vector<unsigned int> withImage;

private:
    std::mutex mutex_;
    std::vector<Stored> stored_;
};

// Calls as lines, from any thread.
class CallLog
{
public:
    Lines calls()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return calls_;
    }

protected:
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        calls_.push_back(call);
    }

private:
    std::mutex mutex_;
    Lines calls_;
};

// A layer's configurator as the boards see it: every call a line.
class RecordingConfigurator : public PortConfigInterface,
                              public BoardPortConfigInterface,
                              public CallLog
{
public:
    // Port configurations play no part in these tests: none is handed out, and one that is set is
    // dropped.
    PortConfig* getPortConfig(PortType, unsigned short) override { return nullptr; }
    void setPortConfig(PortType, unsigned short, PortConfig*) override {}
    void updateSourcePortConfig(PortType type, unsigned short port, const std::string& property,
                                const std::string& value) override
    {
        // For example "source 1 5 Scrambling=false": the port type as its number, 1 for an input
        // and 0 for an output, then the port counted across the whole frame and not per board.
        record("source " + std::to_string(type) + " " + std::to_string(port) + " " + property +
               "=" + value);
    }
    void updateDestinationPortConfig(PortType type, unsigned short port) override
    {
        record("destination " + std::to_string(type) + " " + std::to_string(port));
    }
    void updateDestinationPortConfigDuringBoardInit(PortType type, unsigned short port) override
    {
        // The leading word keeps these calls apart from the plain destination updates, as
        // starting("destination") matches only at the front of a line.
        record("init destination " + std::to_string(type) + " " + std::to_string(port));
    }
    void handlePropertyChangeOnOutputPort(unsigned short port, const std::string& property,
                                          const std::string& value) override
    {
        record("output " + std::to_string(port) + " " + property + "=" + value);
    }
    int count(const std::string& call)
    {
        const Lines all = calls();
        return static_cast<int>(std::count(all.begin(), all.end(), call));
    }
    Lines starting(const std::string& prefix)
    {
        Lines found;
        for (const std::string& call : calls()) {
            // Compares just the front of the call. A call shorter than the prefix is compared as
            // far as it goes and does not match.
            if (call.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }
};

// Both methods write to the same list, so a test sees the order in which a board resets a node and
// changes its active state.
class RecordingPortStatusNode : public BoardPortStatusNodeInterface, public CallLog
{
public:
    void deinit() override { record("deinit"); }
    void handlePortActiveChange(bool active) override { record(active ? "active" : "inactive"); }
};

// The playback reads the daemon's settings table, so it is made with the
// database, as the composition root registers it.
bool registerSettingsTable()
{
    DatabaseInitilazier::registerModel("IoSettingsDatabaseModel", []() -> Database::Initializer* {
        return IoSettingsDatabaseModel::getInstance();
    });
    return true;
}

class BoardPortsInitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame_.control.isReady());
        // The layers reach their configurators through static pointers. They are set before
        // init(), so that they are in place by the time a test starts its boards.
        VideoLayer::portConfigInterface = &video_;
        ForwardAudioLayer::portConfigInterface = &audio_;
        ASSERT_EQ(frame_.init(), 0);
        frame_.manager->setEdidHandler(&edids_);
    }
    void TearDown() override
    {
        // Comes before the pointers are cleared, because running boards call the configurators
        // through them. The pointers are static and would otherwise still name this test's members
        // after it has ended.
        frame_.stop();
        VideoLayer::portConfigInterface = nullptr;
        ForwardAudioLayer::portConfigInterface = nullptr;
    }
    void startWith(const std::string& slot, const std::string& kind)
    {
        // seat() answers with an empty text on success and with the reason otherwise. A failed
        // ASSERT leaves only this helper, so the caller wraps the call in ASSERT_NO_FATAL_FAILURE
        // to stop as well.
        ASSERT_EQ(frame_.seat(slot, kind), "");
        frame_.start();
        ASSERT_TRUE(frame_.waitForStatus(slot, "Operational")) << frame_.status(slot);
    }
    // The commands the slot's board received that name the text.
    Lines received(const std::string& slot, const std::string& text)
    {
        // Keeps the order in which the board received the commands. The text may stand anywhere in
        // a command, so "/EDID/" finds both SET and CALL lines.
        Lines found;
        for (const std::string& command : frame_.emulator(slot)->getReceivedCommands()) {
            if (command.find(text) != std::string::npos) {
                found.push_back(command);
            }
        }
        return found;
    }

    // A member only so that its initialiser runs the registration before frame_, declared further
    // down, is constructed.
    bool registered_ = registerSettingsTable();
    RecordingEdidHandler edids_;
    RecordingConfigurator video_;
    RecordingConfigurator audio_;
    RecordingPortStatusNode node_;
    RecordingBoardServices services_;
    // Declared last and so destroyed first, while the recorders that the boards and the manager
    // point to still exist.
    BoardFrame frame_{BoardFrame::withServices(&services_)};
};

TEST_F(BoardPortsInitTest, AnInputBoardGetsTheEmulatedEdidsOfItsFourPorts)
{
    // IB2 carries input ports 5 to 8; only the first two have an image.
    edids_.withImage = {4, 5};
    ASSERT_NO_FATAL_FAILURE(startWith("IB2", "IB"));
    // Two commands, the data and the DisplayID section, for each of the board's four ports.
    EXPECT_TRUE(eventually([&] { return received("IB2", "/EDID/").size() == 8; }));
    // The image text is taken apart on its way: the first 512 digits become Data, the 252 digits
    // after the tag go to setDisplayId(), and the tag 70 and the checksum 90 are not sent. Ports 7
    // and 8 have no image but still get both commands, with nothing in them.
    EXPECT_EQ(received("IB2", "/EDID/"), (Lines{
                                             "SET /EDID/E/E1.Data=" + kData,
                                             "CALL /EDID/E/E1:setDisplayId(" + kDisplayId + ")",
                                             "SET /EDID/E/E2.Data=" + kData,
                                             "CALL /EDID/E/E2:setDisplayId(" + kDisplayId + ")",
                                             "SET /EDID/E/E3.Data=",
                                             "CALL /EDID/E/E3:setDisplayId()",
                                             "SET /EDID/E/E4.Data=",
                                             "CALL /EDID/E/E4:setDisplayId()",
                                         }));
    // After the identity, validity and version reads.
    const Lines all = frame_.emulator("IB2")->getReceivedCommands();
    const auto version = std::find(all.begin(), all.end(), "GET /MANAGEMENT/UID/PACKAGE.Version");
    const auto push = std::find(all.begin(), all.end(), "SET /EDID/E/E1.Data=" + kData);
    // A version read that never came would be all.end() and fail here. A missing push would not,
    // but the comparison of the whole list above catches that.
    EXPECT_LT(version, push);
    EXPECT_TRUE(edids_.stored().empty());
}

TEST_F(BoardPortsInitTest, AnOutputBoardsSinkEdidsBecomeDynamicEdidsAndFollowTheirChanges)
{
    ASSERT_EQ(frame_.seat("OB2", "OB"), "");
    sim::BoardEmulator* board = frame_.emulator("OB2");
    const std::string section(252, 'A');
    board->setValue("/EDID/D/D1", "DisplayId", section);
    // A board that cannot tell the DisplayID: no section.
    board->removeProperty("/EDID/D/D3", "DisplayId");
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("OB2", "Operational")) << frame_.status("OB2");

    // OB2 carries output ports 5 to 8: dynamic EDIDs 4 to 7.
    ASSERT_TRUE(eventually([&] { return edids_.stored().size() == 4; }));
    for (unsigned int port = 1; port <= 4; ++port) {
        SCOPED_TRACE(port);
        // The board's outputs D1 to D4 are stored under 3 + port, so D1 is index 4 and D4 is index
        // 7.
        const RecordingEdidHandler::Stored stored = edids_.last(3 + port);
        EXPECT_EQ(stored.edid, sim::BoardEmulator::edidImage(0x40 + port));
        // Only D1 was given a section. The others are stored with 252 zeros, and that includes D3,
        // whose DisplayId property was taken away: a missing section becomes zeros and does not
        // keep the EDID from being stored.
        EXPECT_EQ(stored.displayId, port == 1 ? section : std::string(252, '0'));
    }

    // The sink on output 2 changes: the other half is read back.
    board->setValue("/EDID/D/D2", "Data", sim::BoardEmulator::edidImage(7));
    // The number of stored entries goes up by one with each change of a sink EDID. Waiting for it
    // before the next change keeps the steps apart.
    ASSERT_TRUE(eventually([&] { return edids_.stored().size() == 5; }));
    EXPECT_EQ(edids_.last(5).edid, sim::BoardEmulator::edidImage(7));
    EXPECT_EQ(edids_.last(5).displayId, std::string(252, '0'));
    // One read during the initialisation and one after the change of Data, which by itself brings
    // only the new EDID.
    EXPECT_EQ(received("OB2", "GET /EDID/D/D2.DisplayId").size(), 2u);

    board->setValue("/EDID/D/D1", "DisplayId", std::string(252, 'B'));
    ASSERT_TRUE(eventually([&] { return edids_.stored().size() == 6; }));
    // The change named only the DisplayID. The EDID stored with it is still the image that D1 had
    // from the start, 0x40 + 1.
    EXPECT_EQ(edids_.last(4).edid, sim::BoardEmulator::edidImage(0x41));
    EXPECT_EQ(edids_.last(4).displayId, std::string(252, 'B'));

    // Nothing else of the node is a sink EDID.
    board->setValue("/EDID/D/D1", "Vendor", "ACME");
    board->setValue("/EDID/D/D4", "Data", sim::BoardEmulator::edidImage(9));
    ASSERT_TRUE(eventually([&] { return edids_.stored().size() == 7; }));
    EXPECT_EQ(edids_.last(7).edid, sim::BoardEmulator::edidImage(9));
}

TEST_F(BoardPortsInitTest, PortPropertiesReachTheConfiguratorsOfTheirLayer)
{
    ASSERT_EQ(frame_.seat("IB2", "IB"), "");
    ASSERT_EQ(frame_.seat("OB1", "OB"), "");
    ASSERT_EQ(frame_.seat("LS1", "LS"), "");
    frame_.start();
    for (const char* slot : {"IB2", "OB1", "LS1"}) {
        ASSERT_TRUE(frame_.waitForStatus(slot, "Operational")) << slot << frame_.status(slot);
    }
    // Each subscription's first read hands over the current values.
    EXPECT_TRUE(eventually([&] { return video_.count("source 1 5 Scrambling=false") == 1; }));
    EXPECT_EQ(video_.count("source 1 8 Hdcp2StreamType=0"), 1);
    // LS1 carries audio inputs 25 to 40, so port 40 is its sixteenth and last one.
    EXPECT_TRUE(eventually([&] { return audio_.count("source 1 40 ChannelOffset=0") == 1; }));

    frame_.emulator("IB2")->setValue("/MEDIA/VIDEO/I1", "Scrambling", "true");
    frame_.emulator("IB2")->setValue("/MEDIA/VIDEO/I1", "HdcpSupport", "false");
    frame_.emulator("LS1")->setValue("/MEDIA/AUDIO/S3", "SignalType", "DSD");
    frame_.emulator("LS1")->setValue("/MEDIA/AUDIO/S3", "Mute", "true");
    frame_.emulator("OB1")->setValue("/MEDIA/VIDEO/O2", "SetScramble", "true");
    EXPECT_TRUE(eventually([&] { return video_.count("source 1 5 Scrambling=true") == 1; }));
    // S3 on LS1 is port 25 + 3 - 1 = 27. In the same way I1 on IB2 is port 5, while O2 on OB1, the
    // first output board, stays 2.
    EXPECT_TRUE(eventually([&] { return audio_.count("source 1 27 SignalType=DSD") == 1; }));
    EXPECT_TRUE(eventually([&] { return video_.count("output 2 SetScramble=true") == 1; }));
    // HdcpSupport and Mute were changed on the boards as well, but they are not among the
    // properties passed on to a configurator.
    for (const std::string& call : video_.calls()) {
        EXPECT_EQ(call.find("HdcpSupport"), std::string::npos) << call;
    }
    for (const std::string& call : audio_.calls()) {
        EXPECT_EQ(call.find("Mute"), std::string::npos) << call;
    }

    // The destinations' configurations went to the output-side boards.
    EXPECT_EQ(video_.starting("init destination"),
              (Lines{"init destination 0 1", "init destination 0 2", "init destination 0 3",
                     "init destination 0 4"}));
    // These calls come from two boards, with no fixed order between them, so they are sorted by
    // port. The text "destination 0 " is 14 characters long, which puts the port number at
    // position 14. It is compared as a number, because as text 25 would come before 3.
    Lines audioDestinations = audio_.starting("destination");
    std::sort(audioDestinations.begin(), audioDestinations.end(),
              [](const std::string& a, const std::string& b) {
                  return std::stoi(a.substr(14)) < std::stoi(b.substr(14));
              });
    // Four outputs of OB1 and sixteen of LS1, ports 25 to 40. The input board IB2 adds none.
    ASSERT_EQ(audioDestinations.size(), 20u);
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(audioDestinations[i], "destination 0 " + std::to_string(i + 1));
    }
    for (unsigned int i = 0; i < 16; ++i) {
        EXPECT_EQ(audioDestinations[4 + i], "destination 0 " + std::to_string(25 + i));
    }
    // For video the boards use only the call meant for their initialisation, whose lines begin
    // with "init".
    EXPECT_TRUE(video_.starting("destination").empty());
}

TEST_F(BoardPortsInitTest, StoredSettingsArePlayedBackAndEveryRowTheBoardDoesNotTakeIsLogged)
{
    IoSettingsDatabaseModel* settings = IoSettingsDatabaseModel::getInstance();
    // Sent as it stands, the line break would end the SET and leave a complete second command with
    // its own signature, 0001. The checks at the end look for both results: the board holds the
    // whole text as the label, and no command for /SYS/ arrived.
    const char* const kInjection = "x\r\n0001#SET /SYS/DEBUG.AutoUpdateBoards=true";
    // One stored setting. An input port's key is its number plus 2048, so 2053 is input 5 and 2057
    // is input 9, which belongs to the next board. The plain key 5 is not an input's key.
    struct Row
    {
        uint32_t port;
        const char* boardType;
        LayerType_t layer;
        const char* node;
        const char* property;
        const char* value;
    };
    // IB2's video and audio inputs 5 to 8 (keys 2053 to 2056).
    const Row rows[] = {
        {2053, "73405501", LAYER_VIDEO, "/MEDIA/VIDEO/I1", "HdcpSupport", "false"},
        // A value that would end the line and start a command of its own.
        {2053, "73405501", LAYER_VIDEO, "/MEDIA/VIDEO/I1", "Label", kInjection},
        // Read-only on the board: refused.
        {2054, "73405501", LAYER_VIDEO, "/MEDIA/VIDEO/I2", "Scrambling", "true"},
        {2056, "73405501", LAYER_AUDIO, "/MEDIA/AUDIO/S4", "Mute", "true"},
        // Made on a board of another kind, or on another board's ports.
        {2053, "73405599", LAYER_AUDIO, "/MEDIA/AUDIO/S1", "Mute", "true"},
        {2057, "73405501", LAYER_VIDEO, "/MEDIA/VIDEO/I1", "HdcpSupport", "true"},
        {5, "73405501", LAYER_VIDEO, "/MEDIA/VIDEO/I1", "HdcpSupport", "true"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(settings->setValue(row.port, row.boardType, static_cast<uint8_t>(row.layer),
                                     row.node, row.property, row.value),
                  0);
    }
    ASSERT_EQ(frame_.seat("IB2", "IB"), "");
    // The board stops answering after the refused row: the last row's SET
    // gets no answer at all.
    sim::BoardEmulator* board = frame_.emulator("IB2");
    // In place before the frame starts, so that it sees the playback from its first line. The
    // refusal of Scrambling still gets out, and the silence begins with the command after it.
    board->setLineObserver([board](const std::string& line) {
        if (line.find("SET /MEDIA/VIDEO/I2.Scrambling=") != std::string::npos) {
            sim::BoardEmulator::Faults silent;
            silent.silent = true;
            board->setFaults(silent);
        }
    });
    frame_.start();
    // Reached in spite of the refused and the unanswered row: a setting that cannot be played back
    // does not hold up the initialisation.
    ASSERT_TRUE(frame_.waitForStatus("IB2", "Operational")) << frame_.status("IB2");

    Lines played = received("IB2", "SET /MEDIA/");
    // Four of the seven rows are sent. The one with board type 73405599 and those with the keys
    // 2057 and 5 do not fit IB2 and are left out.
    ASSERT_EQ(played.size(), 4u);
    // Taken out by position, as the second row played. What matters about it is the value the
    // board ends up with, checked below.
    played.erase(played.begin() + 1);  // the label, escaped
    EXPECT_EQ(played,
              (Lines{"SET /MEDIA/VIDEO/I1.HdcpSupport=false", "SET /MEDIA/VIDEO/I2.Scrambling=true",
                     "SET /MEDIA/AUDIO/S4.Mute=true"}));
    EXPECT_EQ(frame_.emulator("IB2")->getValue("/MEDIA/VIDEO/I1", "HdcpSupport"), "false");
    EXPECT_EQ(frame_.emulator("IB2")->getValue("/MEDIA/VIDEO/I1", "Label"), kInjection);
    // rfind() with position 0 tests only the front of the command, so the label's own text, which
    // contains SET /SYS/ further in, does not count.
    for (const std::string& command : frame_.emulator("IB2")->getReceivedCommands()) {
        EXPECT_NE(command.rfind("SET /SYS/", 0), 0u) << command;
    }
    // The brackets at the end hold the board's answer: an error beginning with pE for the refused
    // row, and nothing for the row that got no answer.
    EXPECT_TRUE(frame_.log.waitFor(
        "Failed to reload property [/MEDIA/VIDEO/I2][Scrambling] on board [IB2] (pE "));
    EXPECT_TRUE(
        frame_.log.waitFor("Failed to reload property [/MEDIA/AUDIO/S4][Mute] on board [IB2] ()"));
    // The three rows that do not belong to this board are passed over without a failure line.
    EXPECT_EQ(frame_.log.count("Failed to reload property"), 2);
    EXPECT_TRUE(frame_.log.waitFor(
        "Load settings from database on HS VIDEO layer board: IB2 base port: 5 count:4"));
    EXPECT_EQ(frame_.log.count("Failed to load settings"), 0);
}

TEST_F(BoardPortsInitTest, PortStatusNodesFollowEveryConnectionOfTheirBoard)
{
    ASSERT_EQ(frame_.seat("IB1", "IB"), "");
    frame_.board("IB1")->addPortStatusNode(&node_);
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational")) << frame_.status("IB1");
    // A node is reset first and made active after that, and it gets both calls on the first
    // connection too.
    EXPECT_EQ(node_.calls(), (Lines{"deinit", "active"}));

    frame_.emulator("IB1")->closeConnections();
    // Right after the close the status may still be the Operational of the old connection, so
    // waiting for the status alone could return at once. The second read of the product name shows
    // that a new connection is being initialised.
    ASSERT_TRUE(frame_.emulator("IB1")->waitForCommand("GET /MANAGEMENT/UID.ProductName",
                                                       board_frame::kPatienceMs, 2));
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));
    // The loss of the connection adds "inactive", and the new one repeats the reset and the
    // activation.
    EXPECT_EQ(node_.calls(), (Lines{"deinit", "active", "inactive", "deinit", "active"}));
}

TEST_F(BoardPortsInitTest, APortStatusNodeHeldByNobodyElseIsNeverCalled)
{
    ASSERT_EQ(frame_.seat("IB1", "IB"), "");
    auto kept = std::make_shared<RecordingPortStatusNode>();
    auto dropped = std::make_shared<RecordingPortStatusNode>();
    // Given as a weak pointer, so the board does not keep the node alive. The test above passes a
    // plain pointer to a member of the fixture instead.
    frame_.board("IB1")->addPortStatusNode(std::weak_ptr<BoardPortStatusNodeInterface>(kept));
    frame_.board("IB1")->addPortStatusNode(std::weak_ptr<BoardPortStatusNodeInterface>(dropped));
    frame_.start();
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational")) << frame_.status("IB1");
    EXPECT_EQ(dropped->calls(), (Lines{"deinit", "active"}));

    // The tree lets go of it: the board's next connection passes it by.
    std::weak_ptr<RecordingPortStatusNode> watch = dropped;
    dropped.reset();
    // Shows that the board held no owning reference: letting go of the test's own pointer was
    // enough to destroy the node.
    ASSERT_TRUE(watch.expired());
    frame_.emulator("IB1")->closeConnections();
    ASSERT_TRUE(frame_.emulator("IB1")->waitForCommand("GET /MANAGEMENT/UID.ProductName",
                                                       board_frame::kPatienceMs, 2));
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));
    EXPECT_EQ(kept->calls(), (Lines{"deinit", "active", "inactive", "deinit", "active"}));

    // Unbound on its way out, it hears nothing more either.
    frame_.board("IB1")->removePortStatusNode(kept.get());
    // A third connection, hence the wait for the third product name read. Without the removal the
    // node would have got three more calls, one for the loss and two for the new connection,
    // making eight in place of five.
    frame_.emulator("IB1")->closeConnections();
    ASSERT_TRUE(frame_.emulator("IB1")->waitForCommand("GET /MANAGEMENT/UID.ProductName",
                                                       board_frame::kPatienceMs, 3));
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational"));
    EXPECT_EQ(kept->calls().size(), 5u);
}

}  // namespace
