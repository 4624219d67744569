#include "boards/BoardStateMachine.h"

#include "BoardFrame.h"
#include "objecttree/RecordingLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using S = BoardStateMachine::State;

// The machine over a board whose answers the test sets and whose calls it
// reads back.
class ScriptedBoard : public BoardStateMachine
{
public:
    explicit ScriptedBoard(Timer* clock) : BoardStateMachine(nullptr, clock)
    {
        listeners.push_back(&states);
    }

    // Drives the machine to a state along the normal path.
    void bringTo(unsigned char wanted);
    void pass()
    {
        lock();
        runStateAction();
        unlock();
    }
    void hold(bool held) { setDebugHold(held); }

    struct StateRecorder : StateMachine::StateChangeListener
    {
        void signalNewState(unsigned char state) override { seen.push_back(state); }
        std::vector<unsigned char> seen;
    } states;

    bool present = false;
    bool updating = false;
    bool connectOk = true;
    bool opened = true;
    bool updaterMode = false;
    bool doNotRevive = false;
    bool updateAccepted = true;
    bool reviveAccepted = true;
    bool resetDone = false;
    bool connectingThread = true;
    unsigned int initResult = 0;
    std::vector<std::string> calls;
    RecordingLog log;

protected:
    void signalNewState(unsigned char) override {}
    const char* getId() const override { return "IB1"; }
    Log* getLog() const override { return const_cast<RecordingLog*>(&log); }
    bool isBoardPresent() override { return present; }
    bool isUpdateInProgress() override { return updating; }
    bool cancelFirmwareUpdate() override { return note("cancelUpdate"); }
    void switchOnXpLanes() override { note("lanesOn"); }
    void switchOffUnusedXpLanes() override {}
    bool initConnection() override { return note("init") && connectOk; }
    bool openConnection() override { return note("connect") && connectOk; }
    bool checkConnectionOpened() override { return note("check") && opened; }
    void handleBoardConnected() override { note("connected"); }
    ErrorCode init() override
    {
        note("boardInit");
        return ErrorCode(initResult);
    }
    void resetBoard() override { note("reset"); }
    bool isResetDone() override { return resetDone; }
    void finishResetProcess() override { note("finishReset"); }
    void abortResetProcess() override { note("abortReset"); }
    void closeConnection() override { note("close"); }
    bool fwUpgradeViaEthernet(bool force, bool forceFwu) override
    {
        note(std::string("update ") + (force ? "force " : "") + (forceFwu ? "forceFwu" : ""));
        return updateAccepted;
    }
    bool reviveBoardFromFwp2Mode() override { return note("revive") && reviveAccepted; }
    bool reviveBoardFromDeadState() override { return note("reviveDead") && reviveAccepted; }
    bool isInUpdaterMode() override { return updaterMode; }
    bool isConnectingThread() override { return connectingThread; }
    bool getDoNotReviveBoards() override { return doNotRevive; }

private:
    bool note(const std::string& call)
    {
        calls.push_back(call);
        return true;
    }
};

void ScriptedBoard::bringTo(unsigned char wanted)
{
    event_PowerOn();
    if (wanted == S::NotPresent) {
        return;
    }
    present = true;
    pass();  // Seated, then Connecting with a connection attempt
    if (wanted == S::Connecting) {
        opened = false;
        return;
    }
    pass();  // connected: Connected, Initializing, Operational
}

int logged(const RecordingLog& log, const std::string& text)
{
    int found = 0;
    for (const RecordingLog::Entry& entry : log.entries()) {
        found += entry.text == text ? 1 : 0;
    }
    return found;
}

class BoardStateMachineTest : public ::testing::Test
{
protected:
    board_frame::TestClock clock;
    ScriptedBoard board{&clock};
};

TEST_F(BoardStateMachineTest, WalksTheNormalPathToOperational)
{
    EXPECT_EQ(board.getCurrentState(), S::NoPower);
    board.bringTo(S::Operational);

    EXPECT_EQ(board.getCurrentState(), S::Operational);
    EXPECT_EQ(board.states.seen,
              (std::vector<unsigned char>{S::NotPresent, S::Seated, S::Connecting, S::Connected,
                                          S::Initializing, S::Operational}));
    EXPECT_EQ(board.calls,
              (std::vector<std::string>{"cancelUpdate", "lanesOn", "cancelUpdate", "init",
                                        "connect", "check", "connected", "boardInit"}));
    EXPECT_STREQ(board.getCurrentStateAsString(), "Operational");
    EXPECT_EQ(board.getTriesLeft(), BoardStateMachine::kBootTries);
}

TEST_F(BoardStateMachineTest, PowerOnCountsOnlyWithoutPowerAndErrorWithoutPowerIsNotPresent)
{
    EXPECT_TRUE(board.event_Error());
    EXPECT_EQ(board.getCurrentState(), S::NotPresent);
    EXPECT_FALSE(board.event_PowerOn());

    // Error's action finds the board absent at once: both entry actions ran.
    board.calls.clear();
    board.states.seen.clear();
    EXPECT_TRUE(board.event_Error());
    EXPECT_EQ(board.getCurrentState(), S::NotPresent);
    EXPECT_EQ(board.states.seen, (std::vector<unsigned char>{S::Error, S::NotPresent}));
    EXPECT_EQ(board.calls, (std::vector<std::string>{"cancelUpdate", "cancelUpdate"}));
}

TEST_F(BoardStateMachineTest, UpdateRequestsAreIgnoredWhereTheStateHasNoUpdate)
{
    EXPECT_FALSE(board.event_FirmwareUpgradeEthernet(true, true));  // No power
    board.bringTo(S::NotPresent);
    EXPECT_FALSE(board.event_FirmwareUpgradeEthernet(false, false));
    board.bringTo(S::Operational);

    // Refused by the update manager: still accepted by the state.
    board.updateAccepted = false;
    EXPECT_TRUE(board.event_FirmwareUpgradeEthernet(true, false));
    EXPECT_EQ(board.getCurrentState(), S::Operational);

    board.updateAccepted = true;
    board.calls.clear();
    EXPECT_TRUE(board.event_FirmwareUpgradeEthernet(false, true));
    EXPECT_EQ(board.getCurrentState(), S::FirmwareUpdate);
    // The link goes with the update: a reconnection afterwards is read anew.
    EXPECT_EQ(board.calls, (std::vector<std::string>{"update forceFwu", "close"}));
    EXPECT_FALSE(board.event_FirmwareUpgradeEthernet(false, false));
    EXPECT_FALSE(board.event_ConnectionClosed());

    EXPECT_TRUE(board.event_updateDone());
    EXPECT_EQ(board.getCurrentState(), S::Connecting);

    EXPECT_TRUE(board.event_Error());
    EXPECT_FALSE(board.event_FirmwareUpgradeEthernet(false, false));
    EXPECT_TRUE(board.event_CardReseted());
    EXPECT_EQ(board.getCurrentState(), S::Reset);
    EXPECT_FALSE(board.event_FirmwareUpgradeEthernet(false, false));
}

TEST_F(BoardStateMachineTest, ALostConnectionInConnectingCostsNoTryAndNoTime)
{
    board.bringTo(S::Connecting);
    const unsigned char tries = board.getTriesLeft();
    clock.advance(59000);
    EXPECT_TRUE(board.event_ConnectionClosed());
    EXPECT_EQ(board.getCurrentState(), S::Connecting);
    EXPECT_EQ(board.getTriesLeft(), tries);

    clock.advance(1000);
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Error);
    EXPECT_EQ(logged(board.log,
                     "Connection timeout (60 seconds) exceeded, falling back to error "
                     "state."),
              1);
}

TEST_F(BoardStateMachineTest, TheTenthEntryIntoConnectingFailsOnItsFirstPass)
{
    // A board in the wrong slot that keeps losing its link never reaches
    // Operational, Not present, Error or Reset, which give the tries back.
    board.initResult = 3;
    board.bringTo(S::Connecting);
    board.opened = true;
    for (int entry = 2; entry <= 10; ++entry) {
        SCOPED_TRACE(entry);
        board.pass();
        ASSERT_EQ(board.getCurrentState(), S::InWrongSlot);
        EXPECT_TRUE(board.event_ConnectionClosed());
        EXPECT_EQ(board.getCurrentState(), entry < 10 ? S::Connecting : S::Error);
    }
    EXPECT_EQ(logged(board.log, "BootUp try limit (x10) exceed, falling back to error state."), 1);
    EXPECT_EQ(board.getTriesLeft(), BoardStateMachine::kBootTries);
}

TEST_F(BoardStateMachineTest, InitialisationResultsChooseTheNextState)
{
    const struct
    {
        unsigned int result;
        bool updateAccepted;
        unsigned char state;
    } cases[] = {
        {0, true, S::Operational},
        {2, true, S::FirmwareUpdate},
        {3, true, S::InWrongSlot},
        {1, true, S::Error},
        {7, true, S::Error},
        // A refused update keeps the board initialising; the next pass retries.
        {2, false, S::Initializing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        ScriptedBoard fresh(&clock);
        fresh.initResult = c.result;
        fresh.updateAccepted = c.updateAccepted;
        fresh.bringTo(S::Operational);
        EXPECT_EQ(fresh.getCurrentState(), c.state);
    }
}

TEST_F(BoardStateMachineTest, AnUpdaterModeBoardIsRevivedUnlessRevivalIsOff)
{
    board.updaterMode = true;
    board.doNotRevive = true;
    board.bringTo(S::Connecting);
    EXPECT_EQ(board.getCurrentState(), S::Connecting);
    clock.advance(BoardStateMachine::kConnectTimeoutMs);
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Error);

    ScriptedBoard revived(&clock);
    revived.updaterMode = true;
    revived.bringTo(S::Connecting);
    EXPECT_EQ(revived.getCurrentState(), S::Revive);
    EXPECT_EQ(logged(revived.log, "Board is in FWP2 mode, queued to revive."), 1);
    EXPECT_NE(std::find(revived.calls.begin(), revived.calls.end(), "revive"), revived.calls.end());
    EXPECT_EQ(revived.calls.back(), "close");
    revived.updaterMode = false;
    EXPECT_TRUE(revived.event_updateDone());
    EXPECT_EQ(revived.getCurrentState(), S::Connecting);
}

TEST_F(BoardStateMachineTest, OnlyTheConnectingThreadProbesAndConnects)
{
    board.connectingThread = false;
    board.updaterMode = true;
    board.bringTo(S::Connecting);
    EXPECT_EQ(board.getCurrentState(), S::Connecting);
    EXPECT_EQ(std::count(board.calls.begin(), board.calls.end(), "init"), 0);
    board.connectingThread = true;
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Revive);
}

TEST_F(BoardStateMachineTest, TheConnectTimeOutFollowsTheMonotonicClockAcrossItsWrap)
{
    clock.set(0xFFFFFFFFu - 1000);
    board.bringTo(S::Connecting);
    clock.advance(BoardStateMachine::kConnectTimeoutMs - 1);
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Connecting);
    clock.advance(1);
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Error);
}

TEST_F(BoardStateMachineTest, ResetRunsThePulseUnlessTheBoardIsHeld)
{
    board.bringTo(S::Operational);
    board.calls.clear();
    EXPECT_TRUE(board.event_CardReseted());
    EXPECT_EQ(board.getCurrentState(), S::Reset);
    EXPECT_EQ(board.calls, (std::vector<std::string>{"cancelUpdate", "reset"}));
    // Disconnections of the link it just closed mean nothing here.
    EXPECT_FALSE(board.event_CardRemoved());
    EXPECT_FALSE(board.event_ConnectionClosed());
    EXPECT_FALSE(board.event_CardReseted());
    EXPECT_EQ(board.getCurrentState(), S::Reset);

    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Reset);
    board.resetDone = true;
    board.updating = true;
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Reset);
    board.updating = false;
    board.calls.clear();
    board.pass();
    EXPECT_EQ(board.states.seen.back(), S::Connecting);
    EXPECT_EQ(board.calls.front(), "finishReset");

    // Held: entering Reset leaves the board alone.
    ScriptedBoard held(&clock);
    held.bringTo(S::Operational);
    held.hold(true);
    held.calls.clear();
    EXPECT_TRUE(held.event_Restart());
    EXPECT_EQ(held.getCurrentState(), S::Reset);
    EXPECT_EQ(held.calls, std::vector<std::string>{});
}

TEST_F(BoardStateMachineTest, AHoldSetDuringThePulseTurnsItsEndIntoDebug)
{
    board.bringTo(S::Operational);
    EXPECT_TRUE(board.event_CardReseted());
    EXPECT_FALSE(board.event_EnterDebug());
    board.hold(true);
    board.resetDone = true;
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Debug);
    board.hold(false);
    board.pass();
    EXPECT_EQ(board.states.seen.back(), S::Connecting);
}

TEST_F(BoardStateMachineTest, LeavingResetByAnErrorEndsThePulse)
{
    board.bringTo(S::Operational);
    EXPECT_TRUE(board.event_CardReseted());
    board.calls.clear();
    EXPECT_TRUE(board.event_Error());
    EXPECT_EQ(board.calls.front(), "abortReset");
    EXPECT_EQ(board.getCurrentState(), S::Error);
}

TEST_F(BoardStateMachineTest, DebugClosesTheLinkAndLastsWhileTheBoardIsHeld)
{
    board.bringTo(S::Operational);
    board.hold(true);
    board.calls.clear();
    EXPECT_TRUE(board.event_EnterDebug());
    EXPECT_EQ(board.getCurrentState(), S::Debug);
    EXPECT_EQ(board.calls, std::vector<std::string>{"close"});
    EXPECT_FALSE(board.event_ConnectionClosed());
    EXPECT_FALSE(board.event_CardReseted());
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Debug);

    board.hold(false);
    board.opened = false;
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Connecting);
    EXPECT_EQ(board.states.seen[board.states.seen.size() - 2], S::Seated);
}

TEST_F(BoardStateMachineTest, ErrorAndUpdatesLeaveForNotPresentWhenTheBoardGoes)
{
    board.bringTo(S::Operational);
    EXPECT_TRUE(board.event_Error());
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::Error);
    board.present = false;
    board.pass();
    EXPECT_EQ(board.getCurrentState(), S::NotPresent);
}

TEST(BoardStateTextTest, NamesEveryStateAndNothingElse)
{
    const char* const texts[] = {"No power",  "Not present",    "Seated",        "Connecting",
                                 "Connected", "Initializing",   "Operational",   "Reset",
                                 "Debug",     "FirmwareUpdate", "In Wrong Slot", "Revive",
                                 "Error"};
    for (unsigned char state = 0; state < S::kCount; ++state) {
        EXPECT_STREQ(BoardStateMachine::getStateAsString(state), texts[state]);
    }
    EXPECT_STREQ(BoardStateMachine::getStateAsString(13), "Unknown");
    EXPECT_STREQ(BoardStateMachine::getStateAsString(255), "Unknown");
}

}  // namespace
