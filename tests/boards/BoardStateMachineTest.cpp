/*
 * Runs the board state machine without hardware or threads, through a subclass whose flags give
 * the board's answers and whose lists record the hooks called and the states entered. A test moves
 * the machine with event_ methods, or with pass(), which runs the current state's action once, and
 * moves time by hand on a test clock. One event or pass can cross several states, so many checks
 * read the recorded lists as well as the final state. Most tests begin with bringTo(), which
 * powers the board on and runs the passes towards the wanted state.
 */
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
        // Registered during construction, so the recorder sees every signalled change from the
        // first event on. The initial NoPower is not a change and does not appear in seen.
        listeners.push_back(&states);
    }

    // Drives the machine to a state along the normal path.
    void bringTo(unsigned char wanted);
    // Calls the action directly and therefore takes the machine's lock itself. A single pass can
    // go far: from Not present with a board seated it runs through Seated into Connecting.
    void pass()
    {
        lock();
        runStateAction();
        unlock();
    }
    // Changes the hold and nothing else; the state moves at a later event or pass.
    void hold(bool held) { setDebugHold(held); }

    struct StateRecorder : StateMachine::StateChangeListener
    {
        void signalNewState(unsigned char state) override { seen.push_back(state); }
        std::vector<unsigned char> seen;
    } states;

    // The defaults describe an absent board that, once present, connects, initialises with result
    // 0 and becomes Operational. Each test changes just the answers it is about.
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
    bool linkUp = true;
    unsigned int initResult = 0;
    std::vector<std::string> calls;
    RecordingLog log;

protected:
    void signalNewState(unsigned char) override {}
    const char* getId() const override { return "IB1"; }
    // The cast is needed because the getter is const while the log is written through the pointer;
    // it is valid because the tests create their boards as non-const objects.
    Log* getLog() const override { return const_cast<RecordingLog*>(&log); }
    // Plain queries like this one are not recorded, so the exact call lists do not depend on how
    // often the machine asks.
    bool isBoardPresent() override { return present; }
    bool isUpdateInProgress() override { return updating; }
    bool cancelFirmwareUpdate() override { return note("cancelUpdate"); }
    void switchOnXpLanes() override { note("lanesOn"); }
    void switchOffUnusedXpLanes() override {}
    // note() comes first and returns true, so the attempt is recorded even when connectOk makes it
    // fail.
    bool initConnection() override { return note("init") && connectOk; }
    bool openConnection() override { return note("connect") && connectOk; }
    bool checkConnectionOpened() override { return note("check") && opened; }
    void handleBoardConnected() override { note("connected"); }
    bool isLinkUp() override { return linkUp; }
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
        // The text keeps the space after each word: force alone gives "update force " with a
        // trailing space, forceFwu alone gives "update forceFwu".
        note(std::string("update ") + (force ? "force " : "") + (forceFwu ? "forceFwu" : ""));
        return updateAccepted;
    }
    bool reviveBoardFromFwp2Mode() override { return note("revive") && reviveAccepted; }
    bool reviveBoardFromDeadState() override { return note("reviveDead") && reviveAccepted; }
    bool isInUpdaterMode() override { return updaterMode; }
    bool isConnectingThread() override { return connectingThread; }
    bool getDoNotReviveBoards() override { return doNotRevive; }

private:
    // Always returns true, so a hook can record its call and give its answer in one expression.
    bool note(const std::string& call)
    {
        calls.push_back(call);
        return true;
    }
};

// Expects a machine in No power or Not present; in the latter the power-on is refused and the
// passes still work. Any target other than Not present or Connecting gets two passes, and the
// flags decide where they end: with initResult 3 the board stops in In Wrong Slot.
void ScriptedBoard::bringTo(unsigned char wanted)
{
    event_PowerOn();
    if (wanted == S::NotPresent) {
        return;
    }
    present = true;
    pass();  // Seated, then Connecting with a connection attempt
    if (wanted == S::Connecting) {
        // Makes later passes find the link not yet open, so the board stays in Connecting until
        // the test sets opened again or the timeout falls due.
        opened = false;
        return;
    }
    pass();  // connected: Connected, Initializing, Operational
}

// Counts entries whose whole text is equal, so a test can require a message exactly once or not at
// all.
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
    // Declared before the board, which holds its address and so must be destroyed first.
    board_frame::TestClock clock_;
    ScriptedBoard board_{&clock_};
};

TEST_F(BoardStateMachineTest, WalksTheNormalPathToOperational)
{
    EXPECT_EQ(board_.getCurrentState(), S::NoPower);
    board_.bringTo(S::Operational);

    EXPECT_EQ(board_.getCurrentState(), S::Operational);
    EXPECT_EQ(board_.states.seen,
              (std::vector<unsigned char>{S::NotPresent, S::Seated, S::Connecting, S::Connected,
                                          S::Initializing, S::Operational}));
    // Power-on gives the first cancelUpdate. The first pass adds the calls from lanesOn to
    // connect, and the second checks the link and initialises the board.
    EXPECT_EQ(board_.calls,
              (std::vector<std::string>{"cancelUpdate", "lanesOn", "cancelUpdate", "init",
                                        "connect", "check", "connected", "boardInit"}));
    EXPECT_STREQ(board_.getCurrentStateAsString(), "Operational");
    EXPECT_EQ(board_.getTriesLeft(), BoardStateMachine::kBootTries);
}

TEST_F(BoardStateMachineTest, PowerOnCountsOnlyWithoutPowerAndErrorWithoutPowerIsNotPresent)
{
    // From No power an error ends in Not present, since no board is there. That counts as having
    // power, so the power-on after it is refused.
    EXPECT_TRUE(board_.event_Error());
    EXPECT_EQ(board_.getCurrentState(), S::NotPresent);
    EXPECT_FALSE(board_.event_PowerOn());

    // Error's action finds the board absent at once: both entry actions ran.
    board_.calls.clear();
    board_.states.seen.clear();
    EXPECT_TRUE(board_.event_Error());
    EXPECT_EQ(board_.getCurrentState(), S::NotPresent);
    EXPECT_EQ(board_.states.seen, (std::vector<unsigned char>{S::Error, S::NotPresent}));
    EXPECT_EQ(board_.calls, (std::vector<std::string>{"cancelUpdate", "cancelUpdate"}));
}

TEST_F(BoardStateMachineTest, UpdateRequestsAreIgnoredWhereTheStateHasNoUpdate)
{
    EXPECT_FALSE(board_.event_FirmwareUpgradeEthernet(true, true));  // No power
    board_.bringTo(S::NotPresent);
    EXPECT_FALSE(board_.event_FirmwareUpgradeEthernet(false, false));
    board_.bringTo(S::Operational);

    // Refused by the update manager: still accepted by the state.
    board_.updateAccepted = false;
    // The return value says whether the state takes the request, not whether the update started.
    EXPECT_TRUE(board_.event_FirmwareUpgradeEthernet(true, false));
    EXPECT_EQ(board_.getCurrentState(), S::Operational);

    board_.updateAccepted = true;
    board_.calls.clear();
    EXPECT_TRUE(board_.event_FirmwareUpgradeEthernet(false, true));
    EXPECT_EQ(board_.getCurrentState(), S::FirmwareUpdate);
    // The link goes with the update: a reconnection afterwards is read anew.
    EXPECT_EQ(board_.calls, (std::vector<std::string>{"update forceFwu", "close"}));
    // During an update both a second request and a lost connection are refused; event_updateDone()
    // is what takes the board back to Connecting.
    EXPECT_FALSE(board_.event_FirmwareUpgradeEthernet(false, false));
    EXPECT_FALSE(board_.event_ConnectionClosed());

    EXPECT_TRUE(board_.event_updateDone());
    EXPECT_EQ(board_.getCurrentState(), S::Connecting);

    // The board is still present, so it stays in Error, where an update is refused but a reset is
    // accepted.
    EXPECT_TRUE(board_.event_Error());
    EXPECT_FALSE(board_.event_FirmwareUpgradeEthernet(false, false));
    EXPECT_TRUE(board_.event_CardReseted());
    EXPECT_EQ(board_.getCurrentState(), S::Reset);
    EXPECT_FALSE(board_.event_FirmwareUpgradeEthernet(false, false));
}

TEST_F(BoardStateMachineTest, ALostConnectionInConnectingCostsNoTryAndNoTime)
{
    board_.bringTo(S::Connecting);
    const unsigned char tries = board_.getTriesLeft();
    // 59 seconds before the lost connection and 1 after make exactly 60. Had the event restarted
    // the time, the last pass would see 1 second and stay in Connecting.
    clock_.advance(59000);
    EXPECT_TRUE(board_.event_ConnectionClosed());
    EXPECT_EQ(board_.getCurrentState(), S::Connecting);
    EXPECT_EQ(board_.getTriesLeft(), tries);

    clock_.advance(1000);
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Error);
    EXPECT_EQ(logged(board_.log,
                     "Connection timeout (60 seconds) exceeded, falling back to error "
                     "state."),
              1);
}

TEST_F(BoardStateMachineTest, TheTenthEntryIntoConnectingFailsOnItsFirstPass)
{
    // A board in the wrong slot that keeps losing its link never reaches
    // Operational, Not present, Error or Reset, which give the tries back.
    board_.initResult = 3;
    board_.bringTo(S::Connecting);
    // bringTo() left the link closed; it must open for the passes below to reach initialisation.
    board_.opened = true;
    // bringTo() made entry 1, and each closed connection makes the next. In round 10 the event
    // itself runs the Connecting action, so the board is in Error when the call returns.
    for (int entry = 2; entry <= 10; ++entry) {
        SCOPED_TRACE(entry);
        board_.pass();
        ASSERT_EQ(board_.getCurrentState(), S::InWrongSlot);
        EXPECT_TRUE(board_.event_ConnectionClosed());
        EXPECT_EQ(board_.getCurrentState(), entry < 10 ? S::Connecting : S::Error);
    }
    EXPECT_EQ(logged(board_.log, "BootUp try limit (x10) exceed, falling back to error state."), 1);
    // The fall into Error has already restored the full number of tries.
    EXPECT_EQ(board_.getTriesLeft(), BoardStateMachine::kBootTries);
}

TEST_F(BoardStateMachineTest, InitialisationResultsChooseTheNextState)
{
    // Result 0 leads to Operational, 2 to an update and 3 to In Wrong Slot, while 1 and 7 end in
    // Error. The link state matters for the failed result 1, but not for 0.
    const struct
    {
        unsigned int result;
        bool updateAccepted;
        unsigned char state;
        bool linkUp;
    } cases[] = {
        {0, true, S::Operational, true},
        {2, true, S::FirmwareUpdate, true},
        {3, true, S::InWrongSlot, true},
        {1, true, S::Error, true},
        {7, true, S::Error, true},
        // A refused update keeps the board initialising; the next pass retries.
        {2, false, S::Initializing, true},
        // The board hung up meanwhile: its disconnection, which waits for
        // the pass, would find it in Error for good; it connects again.
        {1, true, S::Connecting, false},
        {0, true, S::Operational, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + (c.linkUp ? "" : ", link lost"));
        // A new board for each row, so that tries and state do not carry over. Asking bringTo()
        // for Operational just means two passes here; the row names the state they end in.
        ScriptedBoard fresh(&clock_);
        fresh.initResult = c.result;
        fresh.updateAccepted = c.updateAccepted;
        fresh.linkUp = c.linkUp;
        fresh.bringTo(S::Operational);
        EXPECT_EQ(fresh.getCurrentState(), c.state);
    }
}

TEST_F(BoardStateMachineTest, AnUpdaterModeBoardIsRevivedUnlessRevivalIsOff)
{
    board_.updaterMode = true;
    board_.doNotRevive = true;
    board_.bringTo(S::Connecting);
    EXPECT_EQ(board_.getCurrentState(), S::Connecting);
    // With revival off the updater-mode board gets no special treatment and runs into the ordinary
    // connect timeout.
    clock_.advance(BoardStateMachine::kConnectTimeoutMs);
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Error);

    ScriptedBoard revived(&clock_);
    revived.updaterMode = true;
    revived.bringTo(S::Connecting);
    // Reached within bringTo()'s first pass, because updater mode is noticed before the link is
    // checked.
    EXPECT_EQ(revived.getCurrentState(), S::Revive);
    EXPECT_EQ(logged(revived.log, "Board is in FWP2 mode, queued to revive."), 1);
    EXPECT_NE(std::find(revived.calls.begin(), revived.calls.end(), "revive"), revived.calls.end());
    EXPECT_EQ(revived.calls.back(), "close");
    // Cleared before the event, because entering Connecting probes the board again at once and
    // would send it back to Revive.
    revived.updaterMode = false;
    EXPECT_TRUE(revived.event_updateDone());
    EXPECT_EQ(revived.getCurrentState(), S::Connecting);
}

// The engine refuses a revive (a package it cannot read, a task already
// there) and says why itself: the board stays in Connecting, is not said to
// be queued, and is asked for again on the next pass.
TEST_F(BoardStateMachineTest, ARefusedReviveLeavesTheBoardConnecting)
{
    board_.updaterMode = true;
    board_.reviveAccepted = false;
    board_.bringTo(S::Connecting);
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Connecting);
    // One request from the pass in bringTo() and one from the pass above, so each pass asks once.
    EXPECT_EQ(std::count(board_.calls.begin(), board_.calls.end(), "revive"), 2);
    EXPECT_EQ(logged(board_.log, "Board is in FWP2 mode, queued to revive."), 0);
    board_.reviveAccepted = true;
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Revive);
    EXPECT_EQ(logged(board_.log, "Board is in FWP2 mode, queued to revive."), 1);
}

TEST_F(BoardStateMachineTest, OnlyTheConnectingThreadProbesAndConnects)
{
    // On another thread the pass must neither start a connection nor act on updater mode, hence no
    // "init" below. The same board is revived on the first pass once the thread is the right one.
    board_.connectingThread = false;
    board_.updaterMode = true;
    board_.bringTo(S::Connecting);
    EXPECT_EQ(board_.getCurrentState(), S::Connecting);
    EXPECT_EQ(std::count(board_.calls.begin(), board_.calls.end(), "init"), 0);
    board_.connectingThread = true;
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Revive);
}

TEST_F(BoardStateMachineTest, TheConnectTimeOutFollowsTheMonotonicClockAcrossItsWrap)
{
    // The counter reaches 0 after 1001 ms, so it reads far less than at the start when the timeout
    // falls due. The board must hold one millisecond before the limit and fail exactly on it.
    clock_.set(0xFFFFFFFFu - 1000);
    board_.bringTo(S::Connecting);
    clock_.advance(BoardStateMachine::kConnectTimeoutMs - 1);
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Connecting);
    clock_.advance(1);
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Error);
}

TEST_F(BoardStateMachineTest, ResetRunsThePulseUnlessTheBoardIsHeld)
{
    board_.bringTo(S::Operational);
    board_.calls.clear();
    EXPECT_TRUE(board_.event_CardReseted());
    EXPECT_EQ(board_.getCurrentState(), S::Reset);
    // Cancelling the update comes before the reset itself.
    EXPECT_EQ(board_.calls, (std::vector<std::string>{"cancelUpdate", "reset"}));
    // Disconnections of the link it just closed mean nothing here.
    EXPECT_FALSE(board_.event_CardRemoved());
    EXPECT_FALSE(board_.event_ConnectionClosed());
    EXPECT_FALSE(board_.event_CardReseted());
    EXPECT_EQ(board_.getCurrentState(), S::Reset);

    // Reset ends when the pulse is done and no update is running. The three passes try neither
    // condition met, the pulse done during an update, and then both.
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Reset);
    board_.resetDone = true;
    board_.updating = true;
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Reset);
    board_.updating = false;
    board_.calls.clear();
    board_.pass();
    EXPECT_EQ(board_.states.seen.back(), S::Connecting);
    // The reset is finished before any call of the new connection attempt.
    EXPECT_EQ(board_.calls.front(), "finishReset");

    // Held: entering Reset leaves the board alone.
    ScriptedBoard held(&clock_);
    held.bringTo(S::Operational);
    held.hold(true);
    held.calls.clear();
    EXPECT_TRUE(held.event_Restart());
    EXPECT_EQ(held.getCurrentState(), S::Reset);
    // With the hold on, neither the update is cancelled nor the pulse started, although the state
    // is Reset.
    EXPECT_EQ(held.calls, std::vector<std::string>{});
}

TEST_F(BoardStateMachineTest, AHoldSetDuringThePulseTurnsItsEndIntoDebug)
{
    board_.bringTo(S::Operational);
    EXPECT_TRUE(board_.event_CardReseted());
    // Debug cannot be entered from Reset by the event, so the hold alone has to be noticed when
    // the pulse ends.
    EXPECT_FALSE(board_.event_EnterDebug());
    board_.hold(true);
    board_.resetDone = true;
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Debug);
    board_.hold(false);
    board_.pass();
    EXPECT_EQ(board_.states.seen.back(), S::Connecting);
}

TEST_F(BoardStateMachineTest, LeavingResetByAnErrorEndsThePulse)
{
    board_.bringTo(S::Operational);
    EXPECT_TRUE(board_.event_CardReseted());
    board_.calls.clear();
    EXPECT_TRUE(board_.event_Error());
    // First in the list, so the pulse is ended before Error's own entry calls.
    EXPECT_EQ(board_.calls.front(), "abortReset");
    EXPECT_EQ(board_.getCurrentState(), S::Error);
}

TEST_F(BoardStateMachineTest, DebugClosesTheLinkAndLastsWhileTheBoardIsHeld)
{
    board_.bringTo(S::Operational);
    // Set before entering, because a pass in Debug without the hold leaves it again.
    board_.hold(true);
    board_.calls.clear();
    EXPECT_TRUE(board_.event_EnterDebug());
    EXPECT_EQ(board_.getCurrentState(), S::Debug);
    EXPECT_EQ(board_.calls, std::vector<std::string>{"close"});
    EXPECT_FALSE(board_.event_ConnectionClosed());
    EXPECT_FALSE(board_.event_CardReseted());
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Debug);

    board_.hold(false);
    board_.opened = false;
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Connecting);
    // The board goes back through Seated rather than straight to Connecting, all within the one
    // pass.
    EXPECT_EQ(board_.states.seen[board_.states.seen.size() - 2], S::Seated);
}

TEST_F(BoardStateMachineTest, ErrorAndUpdatesLeaveForNotPresentWhenTheBoardGoes)
{
    board_.bringTo(S::Operational);
    EXPECT_TRUE(board_.event_Error());
    // While the board is present a pass changes nothing in Error; its absence is noticed on the
    // next pass, without an event.
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::Error);
    board_.present = false;
    board_.pass();
    EXPECT_EQ(board_.getCurrentState(), S::NotPresent);
}

TEST(BoardStateTextTest, NamesEveryStateAndNothingElse)
{
    // Indexed by state value, so the order must match the enum and there must be an entry for each
    // value below kCount, or the loop reads past the end.
    const char* const texts[] = {"No power",  "Not present",    "Seated",        "Connecting",
                                 "Connected", "Initializing",   "Operational",   "Reset",
                                 "Debug",     "FirmwareUpdate", "In Wrong Slot", "Revive",
                                 "Error"};
    for (unsigned char state = 0; state < S::kCount; ++state) {
        EXPECT_STREQ(BoardStateMachine::getStateAsString(state), texts[state]);
    }
    // The 13 texts cover values 0 to 12, so 13 is the first without a name. Adding a state means
    // changing this check as well as the table.
    EXPECT_STREQ(BoardStateMachine::getStateAsString(13), "Unknown");
    EXPECT_STREQ(BoardStateMachine::getStateAsString(255), "Unknown");
}

}  // namespace
