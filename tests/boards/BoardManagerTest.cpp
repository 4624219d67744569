/*
 * Checks how a BoardManager lays out its boards, powers them, remembers board types per port,
 * reports changed hardware and passes on firmware updates. The fixture gives the frame a recording
 * service object, so that a test can read back what the manager asked of it. Each test calls
 * frame_.init() first, except the one for a control network that cannot be entered, which calls
 * the manager's own init(). Log lines are awaited with waitFor(), and count() then shows that
 * there are no more of them than expected.
 */
#include "boards/BoardManager.h"

#include "BoardFrame.h"
#include "RecordingBoardServices.h"
#include "boards/Board.h"
#include "boards/CrosspointReloadInterface.h"
#include "runtime/IpV4Address.h"
#include "support/TestNetworkNamespace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using board_frame::BoardFrame;
using S = BoardStateMachine::State;

// Notes each reload as a line of layer number and port range, such as "1 41-56" for audio, and
// returns whatever the test has put in answer.
class RecordingReload : public CrosspointReloadInterface
{
public:
    bool reload(LayerType_t layer, unsigned short first, unsigned short last) override
    {
        calls.push_back(std::to_string(layer) + " " + std::to_string(first) + "-" +
                        std::to_string(last));
        return answer;
    }
    std::vector<std::string> calls;
    bool answer = true;
};

class BoardManagerTest : public ::testing::Test
{
protected:
    BoardManagerTest() : frame_(options()) {}
    BoardFrame::Options options()
    {
        BoardFrame::Options chosen;
        chosen.services = &services_;
        return chosen;
    }

    // Declared before frame_ because options() takes its address while frame_ is being
    // constructed, and so that it is still there when frame_ is destroyed.
    RecordingBoardServices services_;
    BoardFrame frame_;
};

TEST_F(BoardManagerTest, EmulationMovesTheBoardsButNotTheUpdateEnginesAddresses)
{
    const std::string network = threadNetwork();
    ASSERT_EQ(frame_.init(), 0);
    // The caller stays in its own network.
    EXPECT_EQ(threadNetwork(), network);

    // In the order of the board index: 0 to 5 on 172.16.16, 6 to 11 on 172.16.8 and 12 to 15 on
    // 172.16.24. The last number is the slot's own plus 100.
    const std::vector<std::string> expected = {
        "172.16.16.100", "172.16.16.101", "172.16.16.102", "172.16.16.103",
        "172.16.16.104", "172.16.16.105", "172.16.8.100",  "172.16.8.101",
        "172.16.8.102",  "172.16.8.103",  "172.16.8.104",  "172.16.8.105",
        "172.16.24.100", "172.16.24.101", "172.16.24.102", "172.16.24.103"};
    ASSERT_EQ(frame_.manager->getBoards().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Board* board = frame_.manager->getBoard(static_cast<unsigned char>(i));
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->getIpV4Address().getAsString(), expected[i]);
        EXPECT_EQ(frame_.manager->getBoard(IpV4Address(expected[i].c_str())), board);
        EXPECT_EQ(frame_.get(std::string("/SYS/") + board->getId(), "IpAddress"), expected[i]);
    }
    // Sixteen boards have the indexes 0 to 15, so 16 is the first without one. The address below
    // is that of the first slot before the shift, which no board answers to under emulation.
    EXPECT_EQ(frame_.manager->getBoard(16), nullptr);
    EXPECT_EQ(frame_.manager->getBoard(IpV4Address("172.16.16.0")), nullptr);
    EXPECT_EQ(services_.rowAddresses.front(), "172.16.16.0");
    EXPECT_EQ(services_.rowAddresses.back(), "172.16.24.3");
    EXPECT_EQ(services_.packageFolder, "/var/ioBoardFirmwares");
    EXPECT_EQ(services_.namespacePath, frame_.control.getPath());
    EXPECT_EQ(frame_.manager->getInputSlotsCount(), 6);
    EXPECT_EQ(frame_.manager->getOutputSlotsCount(), 6);
    EXPECT_EQ(frame_.manager->getLowspeedSlotsCount(), 4);
    // The sum stays within one byte: 200 + 100 = 300, and 300 - 256 = 44.
    EXPECT_EQ(BoardManager::calculateEmulatedBoardIP("172.16.24.200"), "172.16.24.44");
}

TEST_F(BoardManagerTest, AControlNetworkThatCannotBeEnteredIsABootFailure)
{
    // Goes past the frame's init() to name a namespace that does not exist. The failure has to
    // leave the board list empty, not partly filled.
    EXPECT_EQ(frame_.manager->init(nullptr, nullptr, nullptr, zarnBoards, kZarnBoardCount, nullptr,
                                   "/nonexistent/netns", true),
              -1);
    EXPECT_TRUE(
        frame_.log.waitFor("4;SW;0x00000002;BOOT: Cannot enter the control network "
                           "namespace /nonexistent/netns"));
    EXPECT_TRUE(frame_.manager->getBoards().empty());
}

TEST_F(BoardManagerTest, PowerSendsEveryBoardToNotPresentOnce)
{
    ASSERT_EQ(frame_.init(), 0);
    // Empty: only the power event powers the boards.
    frame_.manager->TEMPORARY_emulatePowerOnAndBoardInsertion();
    for (const auto& board : frame_.manager->getBoards()) {
        EXPECT_EQ(frame_.status(board->getId()), "Unknown");
    }
    frame_.manager->event_PowerEnabled();
    const auto states = frame_.manager->getBoardsStateMap();
    // The map has an entry per board under its state, so the count for one state is the number of
    // boards in it.
    EXPECT_EQ(states.count(S::NotPresent), kZarnBoardCount);
    for (const auto& board : frame_.manager->getBoards()) {
        EXPECT_EQ(frame_.status(board->getId()), "Not present");
        // The power event has already moved the board on, so a second one is turned down with
        // false.
        EXPECT_FALSE(board->event_PowerOn());
    }
    EXPECT_EQ(frame_.manager->getNumberOfBoardsSeated(), 0u);
}

TEST_F(BoardManagerTest, KeepsTheBoardTypeOfEachPortPerLayerAndDirection)
{
    ASSERT_EQ(frame_.init(), 0);
    BoardManager& manager = *frame_.manager;
    EXPECT_EQ(manager.getBoardTypeOfPort(PORT_INPUT, 3, LAYER_VIDEO), "");
    manager.setBoardTypeOfPort(PORT_INPUT, 3, LAYER_VIDEO, "73405500");
    manager.setBoardTypeOfPort(PORT_OUTPUT, 3, LAYER_AUDIO, "73405512");
    // A board type set for the serial layer is not kept: the last check reads back an empty text,
    // as for a port that was never set. Video and audio each have their own entry for a port, and
    // so do inputs and outputs.
    manager.setBoardTypeOfPort(PORT_INPUT, 3, LAYER_SERIAL, "1");
    EXPECT_EQ(manager.getBoardTypeOfPort(PORT_INPUT, 3, LAYER_VIDEO), "73405500");
    EXPECT_EQ(manager.getBoardTypeOfPort(PORT_OUTPUT, 3, LAYER_VIDEO), "");
    EXPECT_EQ(manager.getBoardTypeOfPort(PORT_INPUT, 3, LAYER_AUDIO), "");
    EXPECT_EQ(manager.getBoardTypeOfPort(PORT_OUTPUT, 3, LAYER_AUDIO), "73405512");
    EXPECT_EQ(manager.getBoardTypeOfPort(PORT_INPUT, 3, LAYER_SERIAL), "");
}

TEST_F(BoardManagerTest, AChangedAudioBoardReloadsItsInputRoutesThroughTheInstalledHook)
{
    ASSERT_EQ(frame_.init(), 0);
    const std::string changed =
        "1;BoardManager;0x00000000;HW configuration has changed, reset audio XP for input "
        "ports [25-40]";
    frame_.manager->hwConfigChanged(LAYER_VIDEO, 1, 4);
    frame_.manager->hwConfigChanged(LAYER_AUDIO, 25, 40);
    EXPECT_TRUE(frame_.log.waitFor(changed));
    // Nothing filled in yet: only the log says so.
    EXPECT_TRUE(frame_.log.waitFor("No stored audio crosspoint to reload for input ports [25-40]"));

    // Installed after the change of ports 25 to 40, so the hook hears only of 41 to 56. The video
    // change does not reach it, and the two log lines awaited below come from the two audio
    // changes.
    RecordingReload reload;
    frame_.manager->setCrosspointReload(&reload);
    frame_.manager->hwConfigChanged(LAYER_AUDIO, 41, 56);
    frame_.manager->hwConfigChanged(LAYER_VIDEO, 1, 4);
    EXPECT_EQ(reload.calls, std::vector<std::string>{"1 41-56"});
    EXPECT_TRUE(frame_.log.waitFor("HW configuration has changed", 2));

    // A reload that could not make every route again is logged; the one
    // that could, before it, was not.
    reload.answer = false;
    frame_.manager->hwConfigChanged(LAYER_AUDIO, 1, 16);
    EXPECT_TRUE(frame_.log.waitFor("was not fully restored"));
    EXPECT_EQ(frame_.log.count("The audio crosspoint of input ports [1-16] was not fully restored"),
              1);
    EXPECT_EQ(frame_.log.count("was not fully restored"), 1);
}

TEST_F(BoardManagerTest, UpdatesTheNamedBoardsPastTheirStateMachines)
{
    ASSERT_EQ(frame_.init(), 0);
    // XB9 and the empty name match no board: they reach neither the update engine nor the log,
    // which gets one line for OB2 alone.
    frame_.manager->firmwareUpdateBoards({"OB2", "XB9", ""});
    EXPECT_EQ(services_.updates(), std::vector<std::string>{"OB2"});
    EXPECT_TRUE(frame_.log.waitFor("Attempting to update board [OB2] via Ethernet"));
    EXPECT_EQ(frame_.log.count("Attempting to update board"), 1);
    EXPECT_EQ(frame_.status("OB2"), "Unknown");
    // The update engine refused it: the log says so, and only then.
    EXPECT_TRUE(frame_.log.waitFor("The update of board [OB2] was not queued"));
    // Accepted, then refused again: the log holds only the second refusal more.
    services_.accept = true;
    frame_.manager->firmwareUpdateBoards({"OB2"});
    services_.accept = false;
    frame_.manager->firmwareUpdateBoards({"OB2"});
    // The services note a request whether they accept it or not, hence three entries for one
    // accepted and two refused updates.
    EXPECT_EQ(services_.updates(), (std::vector<std::string>{"OB2", "OB2", "OB2"}));
    EXPECT_TRUE(frame_.log.waitFor("was not queued", 2));
    EXPECT_EQ(frame_.log.count("was not queued"), 2);
}

}  // namespace
