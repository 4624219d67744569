// The port configurators over a frame of emulated boards: which board
// state may hear of a port, what an output board receives from a source's
// record, the push of an initialising board, and values that must not
// become a second command on the board link.
#include "BoardFrame.h"
#include "boards/Board.h"
#include "boards/BoardStateMachine.h"
#include "boards/ZarnAudioPortConfigurator.h"
#include "boards/ZarnVideoPortConfigurator.h"
#include "routing/ForwardAudioLayer.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/VideoLayer.h"
#include "sim/BoardEmulator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using board_frame::BoardFrame;
using board_frame::eventually;
using Lines = std::vector<std::string>;
using State = BoardStateMachine::State;

TEST(ZarnPortConfiguratorStateTest, OnlyAnInitialisingOrOperationalBoardIsTold)
{
    for (unsigned char state = 0; state < State::kCount; ++state) {
        EXPECT_EQ(ZarnPortConfigurator::isAllowedInState(state),
                  state == State::Initializing || state == State::Operational)
            << BoardStateMachine::getStateAsString(state);
    }
    EXPECT_FALSE(ZarnPortConfigurator::isAllowedToSend(nullptr, LAYER_VIDEO, PORT_OUTPUT, 0));
}

class ZarnPortConfiguratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame_.control.isReady());
        ASSERT_EQ(frame_.init(), 0);
        ASSERT_EQ(frame_.seat("IB1", "IB"), "");
        ASSERT_EQ(frame_.seat("OB1", "OB"), "");
        frame_.start();
        for (const char* slot : {"IB1", "OB1"}) {
            ASSERT_TRUE(frame_.waitForStatus(slot, "Operational")) << frame_.status(slot);
        }
    }
    void TearDown() override { frame_.stop(); }
    Lines sets(const std::string& slot, const std::string& node)
    {
        Lines found;
        for (const std::string& command : frame_.emulator(slot)->getReceivedCommands()) {
            if (command.compare(0, 4 + node.size(), "SET " + node) == 0) {
                found.push_back(command);
            }
        }
        return found;
    }

    BoardFrame frame_;
    PhysicalCrosspoint videoCrosspoint_{std::make_unique<VideoLayer>(nullptr, nullptr), 24, 24};
    ZarnVideoPortConfigurator video_{&videoCrosspoint_, false};
};

TEST_F(ZarnPortConfiguratorTest, AnOperationalOutputBoardGetsTheSourcesLinkSettings)
{
    video_.updateSourcePortConfig(PORT_INPUT, 1, "Scrambling", "true");
    video_.updateSourcePortConfig(PORT_INPUT, 1, "ActiveHdcpVersion", "2");
    video_.updateSourcePortConfig(PORT_INPUT, 1, "Hdcp2StreamType", "1");
    video_.setPortConfig(PORT_OUTPUT, 2, video_.getPortConfig(PORT_INPUT, 1));
    ASSERT_TRUE(eventually([&] { return sets("OB1", "/MEDIA/VIDEO/O2").size() == 3; }));
    EXPECT_EQ(
        sets("OB1", "/MEDIA/VIDEO/O2"),
        (Lines{"SET /MEDIA/VIDEO/O2.SetScramble=true", "SET /MEDIA/VIDEO/O2.SetTmdsClockRate=false",
               "SET /MEDIA/VIDEO/O2.HdcpRequiredElevation=2"}));
    // The record now holds what the board has: the same again sends nothing,
    // and neither does a disconnection.
    video_.setPortConfig(PORT_OUTPUT, 2, video_.getPortConfig(PORT_INPUT, 1));
    video_.setPortConfig(PORT_OUTPUT, 2, nullptr);
    // Output 5 lies on OB2, which is not seated; input ports are no destinations.
    video_.setPortConfig(PORT_OUTPUT, 5, video_.getPortConfig(PORT_INPUT, 1));
    video_.setPortConfig(PORT_INPUT, 1, video_.getPortConfig(PORT_INPUT, 1));
    frame_.emulator("OB1")->clearLog();
    video_.setPortConfig(PORT_OUTPUT, 3, video_.getPortConfig(PORT_INPUT, 1));
    ASSERT_TRUE(eventually([&] { return sets("OB1", "/MEDIA/VIDEO/O3").size() == 3; }));
    EXPECT_TRUE(sets("OB1", "/MEDIA/VIDEO/O2").empty());
}

TEST_F(ZarnPortConfiguratorTest, ABoardThatIsNoLongerOperationalIsNotTold)
{
    video_.updateSourcePortConfig(PORT_INPUT, 1, "Scrambling", "true");
    ASSERT_EQ(frame_.unseat("OB1"), "");
    ASSERT_TRUE(frame_.waitForStatus("OB1", "Not present")) << frame_.status("OB1");
    video_.setPortConfig(PORT_OUTPUT, 1, video_.getPortConfig(PORT_INPUT, 1));
    // The record kept its old values: the board, once back, is told.
    ASSERT_EQ(frame_.seat("OB1", "OB"), "");
    ASSERT_TRUE(frame_.waitForStatus("OB1", "Operational")) << frame_.status("OB1");
    video_.setPortConfig(PORT_OUTPUT, 1, video_.getPortConfig(PORT_INPUT, 1));
    ASSERT_TRUE(eventually([&] { return sets("OB1", "/MEDIA/VIDEO/O1").size() == 2; }));
}

TEST_F(ZarnPortConfiguratorTest, ARefusedSetIsLoggedWithWhatWasSent)
{
    video_.updateSourcePortConfig(PORT_INPUT, 1, "Scrambling", "true");
    sim::BoardEmulator::Faults refusing;
    refusing.errorCode = 7;
    frame_.emulator("OB1")->setFaults(refusing);
    video_.setPortConfig(PORT_OUTPUT, 4, video_.getPortConfig(PORT_INPUT, 1));
    EXPECT_TRUE(frame_.log.waitFor(
        "Failed to set [SetScramble] to [true] for /MEDIA/VIDEO/O4 [Access denied]"));
    EXPECT_TRUE(frame_.log.waitFor(
        "Failed to set [SetTmdsClockRate] to [false] for /MEDIA/VIDEO/O4 [Access denied]"));
    frame_.emulator("OB1")->setFaults(sim::BoardEmulator::Faults());
}

TEST_F(ZarnPortConfiguratorTest, SourceValuesOutOfRangeAreIgnoredOrFallBack)
{
    struct Case
    {
        const char* property;
        const char* value;
    };
    // None of these changes the record from what a new input holds.
    const Case cases[] = {{"Scrambling", "maybe"},    {"TmdsClockRate", "2"},
                          {"ActiveHdcpVersion", "3"}, {"ActiveHdcpVersion", "none"},
                          {"Hdcp2StreamType", "-1"},  {"Hdcp2StreamType", "1x"}};
    for (const Case& entry : cases) {
        video_.updateSourcePortConfig(PORT_INPUT, 1, entry.property, entry.value);
    }
    // Port numbers without a record, as a board's path could name them.
    video_.updateSourcePortConfig(PORT_INPUT, 0, "Scrambling", "true");
    video_.updateSourcePortConfig(PORT_INPUT, 999, "Scrambling", "true");
    video_.handlePropertyChangeOnOutputPort(999, "SetScramble", "true");
    video_.setPortConfig(PORT_OUTPUT, 999, video_.getPortConfig(PORT_INPUT, 1));
    EXPECT_EQ(video_.getPortConfig(PORT_INPUT, 999), nullptr);
    video_.setPortConfig(PORT_OUTPUT, 1, video_.getPortConfig(PORT_INPUT, 1));
    // A real change behind them: by the time it arrives, the ones above
    // would have too.
    video_.updateSourcePortConfig(PORT_INPUT, 2, "TmdsClockRate", "1");
    video_.setPortConfig(PORT_OUTPUT, 2, video_.getPortConfig(PORT_INPUT, 2));
    ASSERT_TRUE(eventually([&] { return sets("OB1", "/MEDIA/VIDEO/O2").size() == 2; }));
    EXPECT_TRUE(sets("OB1", "/MEDIA/VIDEO/O1").empty());
}

TEST(ZarnVideoPortConfiguratorTest, TheRequiredLevelFollowsTheHdcpVersionAndStreamType)
{
    using V = ZarnVideoPortConfig;
    struct Case
    {
        V::ActiveHdcpVersion version;
        V::HdcpStreamType type;
        V::HdcpRequiredElevation on;
    };
    const Case cases[] = {
        {V::kHdcpNone, V::kStreamType1, V::kElevationNone},
        {V::kHdcp1, V::kStreamType1, V::kElevationHdcp1},
        {V::kHdcp2, V::kStreamType0, V::kElevationHdcp1},
        {V::kHdcp2, V::kStreamType1, V::kElevationHdcp2},
        {V::kHdcp2, V::kStreamNotReported, V::kElevationHdcp2},
        {V::kHdcpNotReported, V::kStreamType0, V::kElevationHdcp2},
    };
    ZarnVideoPortConfigurator on(nullptr, false);
    ZarnVideoPortConfigurator off(nullptr, true);
    for (const Case& entry : cases) {
        EXPECT_EQ(on.calculateHdcpRequiredElevationForOutput(entry.version, entry.type), entry.on)
            << entry.version << " " << entry.type;
        EXPECT_EQ(off.calculateHdcpRequiredElevationForOutput(entry.version, entry.type),
                  V::kElevationNone);
    }
}

TEST_F(ZarnPortConfiguratorTest, AudioValuesReachTheBoardEscaped)
{
    PhysicalCrosspoint audioCrosspoint{std::make_unique<ForwardAudioLayer>(nullptr), 88, 88};
    ZarnAudioPortConfigurator audio(&audioCrosspoint);
    // A relayed field that tries to end the line and start a command of its own.
    audio.updateSourcePortConfig(PORT_INPUT, 1, "SignalType", "PCM\r\n0001#CALL /SYS:reboot()");
    // Audio output 1 is D1 of OB1 (the first output board).
    audio.setPortConfig(PORT_OUTPUT, 1, audio.getPortConfig(PORT_INPUT, 1));
    // Only the field that differs from the destination's record, then Enable.
    ASSERT_TRUE(eventually([&] { return sets("OB1", "/MEDIA/AUDIO/D1").size() == 2; }));
    const Lines received = sets("OB1", "/MEDIA/AUDIO/D1");
    EXPECT_EQ(received.front().find('\r'), std::string::npos);
    EXPECT_EQ(frame_.emulator("OB1")->countReceived("CALL /SYS:reboot()"), 0u);
    EXPECT_EQ(frame_.emulator("OB1")->getValue("/MEDIA/AUDIO/D1", "SignalType"),
              "PCM\r\n0001#CALL /SYS:reboot()");
    EXPECT_EQ(received.back(), "SET /MEDIA/AUDIO/D1.Enable=true");

    // No source: disabled, then the three source fields cleared.
    frame_.emulator("OB1")->clearLog();
    audio.setPortConfig(PORT_OUTPUT, 1, nullptr);
    ASSERT_TRUE(eventually([&] { return sets("OB1", "/MEDIA/AUDIO/D1").size() == 4; }));
    EXPECT_EQ(
        sets("OB1", "/MEDIA/AUDIO/D1"),
        (Lines{"SET /MEDIA/AUDIO/D1.Enable=false", "SET /MEDIA/AUDIO/D1.SourceCardId=0",
               "SET /MEDIA/AUDIO/D1.SourcePortId=0", "SET /MEDIA/AUDIO/D1.SourceChannelOffset=0"}));
}

}  // namespace
