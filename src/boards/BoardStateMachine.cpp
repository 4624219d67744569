/*
 * Drives one board through its states by table. An event method goes through raise, which takes
 * the lock, picks the target for the current state from kTransitions and hands it to the base
 * engine; the periodic pass enters through runStateAction instead and runs the current state's
 * action, which may ask for a further transition through goTo. GetStateMapEx ties each state
 * number to its action, guard, entry and exit. Connecting spreads its work over several passes,
 * and connectPending_, triesLeft_ and connectTimeOut_ carry its progress from one pass to the
 * next.
 */
#include "boards/BoardStateMachine.h"

#include "runtime/FaultHandler.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

#include <cstdio>

namespace {

using S = BoardStateMachine::State;

constexpr unsigned char kNo = StateMachine::EventIgnored;
constexpr const char* kEventTag = "BoardStateMachine";
constexpr const char* kActionTag = "StateMachine";

constexpr const char* kFile = "core/board/state-machine/BoardStateMachine.cpp";
constexpr unsigned int kStateOutOfRangeLine = 1;

// Indexed by the state's number, so the order must follow State::Value: 6 gives "Operational".
const char* const kStateTexts[S::kCount] = {
    "No power",      "Not present", "Seated", "Connecting", "Connected",
    "Initializing",  "Operational", "Reset",  "Debug",      "FirmwareUpdate",
    "In Wrong Slot", "Revive",      "Error",
};

}  // namespace

const EventData BoardStateMachine::noEventData;

// Rows: the current state; columns: PowerOn, Restart, updateDone, Error,
// CardInserted, CardRemoved, ConnectionClosed, CardReseted,
// FirmwareUpgradeEthernet, EnterDebug. A board in Reset has left the link
// reader's queue, yet a disconnection handled at that moment may still
// arrive: it is ignored there.
const unsigned char BoardStateMachine::kTransitions[S::kCount][kEventCount] = {
    /* No power */ {S::NotPresent, S::NotPresent, kNo, S::NotPresent, kNo, kNo, kNo, kNo, kNo, kNo},
    /* Not present */ {kNo, kNo, kNo, S::Error, S::Seated, kNo, kNo, kNo, kNo, kNo},
    /* Seated */
    {kNo, S::Reset, kNo, S::Error, kNo, S::NotPresent, kNo, S::Reset, S::FirmwareUpdate, S::Debug},
    /* Connecting */
    {kNo, S::Reset, kNo, S::Error, kNo, S::NotPresent, S::Connecting, S::Reset, S::FirmwareUpdate,
     S::Debug},
    /* Connected */
    {kNo, S::Reset, kNo, S::Error, kNo, S::NotPresent, S::Connecting, S::Reset, S::FirmwareUpdate,
     S::Debug},
    /* Initializing */
    {kNo, S::Reset, kNo, S::Error, kNo, S::NotPresent, S::Connecting, S::Reset, S::FirmwareUpdate,
     S::Debug},
    /* Operational */
    {kNo, S::Reset, kNo, S::Error, kNo, S::NotPresent, S::Connecting, S::Reset, S::FirmwareUpdate,
     S::Debug},
    /* Reset */ {kNo, S::Reset, kNo, S::Error, kNo, kNo, kNo, kNo, kNo, kNo},
    /* Debug */ {kNo, S::Reset, kNo, S::Error, kNo, kNo, kNo, kNo, kNo, kNo},
    /* FirmwareUpdate */
    {kNo, S::Reset, S::Connecting, S::Error, kNo, S::NotPresent, kNo, S::Reset, kNo, S::Debug},
    /* In Wrong Slot */
    {kNo, S::Reset, kNo, S::Error, kNo, S::NotPresent, S::Connecting, S::Reset, S::FirmwareUpdate,
     S::Debug},
    /* Revive */
    {kNo, S::Reset, S::Connecting, S::Error, kNo, S::NotPresent, kNo, S::Reset, S::FirmwareUpdate,
     S::Debug},
    /* Error */ {kNo, S::Reset, kNo, S::Error, kNo, S::NotPresent, kNo, S::Reset, kNo, S::Debug},
};

// published_ starts at NoPower like the engine, so the two agree before the first transition. The
// namespace path is kept as a pointer, not copied, so its text must outlive the machine.
BoardStateMachine::BoardStateMachine(const char* namespacePath, Timer* clock)
    : StateMachine(State::kCount, State::NoPower),
      publisher_(published_),
      connectTimeOut_(kConnectTimeoutMs, clock),
      namespacePath_(namespacePath)
{
    // First, so that whoever is told of a state reads it back.
    listeners.push_back(&publisher_);
}

BoardStateMachine::~BoardStateMachine() = default;

const char* BoardStateMachine::getStateAsString(unsigned char state)
{
    return state < State::kCount ? kStateTexts[state] : "Unknown";
}

void BoardStateMachine::printCurrentState() const
{
    std::printf("STATE [%s]\n", getCurrentStateAsString());
}

// Events -----------------------------------------------------------------------

bool BoardStateMachine::raise(Event event, const EventData* data, const char* text)
{
    // Held from the table lookup to the end of the transition, so the state the target was chosen
    // for is still the current one when the engine acts.
    LockGuard guard(lock_);
    if (text != nullptr) {
        getLog()->log(Log::Debug, kEventTag, 0, "EVENT [%s] [%s]", getId(), text);
    }
    // The row index for the table below: 13 or more would read past its end.
    const unsigned char current = GetCurrentState();
    if (current >= State::kCount) {
        FaultHandler(kFile, kStateOutOfRangeLine);
    }
    // In Not present, CardInserted finds Seated; in Seated the same event finds kNo. The data goes
    // to the engine in either case, as nothing is freed here.
    return ExternalEvent(kTransitions[current][event], data);
}

bool BoardStateMachine::event_PowerOn()
{
    return raise(PowerOn, nullptr, "Board powered on");
}

// Ends in Reset from every state but No power and Not present, which go to Not present.
bool BoardStateMachine::event_Restart()
{
    return raise(Restart, nullptr, "Board restarted");
}

// Has a target in FirmwareUpdate and Revive alone, and there it is Connecting: the link was closed
// on entry and must be built again.
bool BoardStateMachine::event_updateDone()
{
    return raise(UpdateDone, nullptr, nullptr);
}

bool BoardStateMachine::event_Error()
{
    return raise(ErrorEvent, nullptr, nullptr);
}

bool BoardStateMachine::event_CardInserted()
{
    return raise(CardInserted, nullptr, "Board inserted");
}

// Ignored in Reset and Debug. A board pulled out there is missed until it has passed through
// Seated to Connecting, which checks presence itself.
bool BoardStateMachine::event_CardRemoved()
{
    return raise(CardRemoved, nullptr, "Board removed");
}

bool BoardStateMachine::event_ConnectionClosed()
{
    return raise(ConnectionClosed, nullptr, "Connection closed to board");
}

// Unlike Restart, ignored while the board is already in Reset or Debug.
bool BoardStateMachine::event_CardReseted()
{
    return raise(CardReseted, nullptr, "Board reseted");
}

bool BoardStateMachine::event_FirmwareUpgradeEthernet(bool force, bool forceFwu)
{
    return raise(FirmwareUpgradeEthernet, new FirmwareUpdateEventData(force, forceFwu),
                 "Board fw upgrade ethernet");
}

// Does not set the hold itself: debugHold_ must be set beforehand, or ST_Debug sends the board
// straight back to Seated.
bool BoardStateMachine::event_EnterDebug()
{
    return raise(EnterDebug, nullptr, "Enter debug");
}

// The map ------------------------------------------------------------------------

const StateMapRowEx* BoardStateMachine::GetStateMapEx()
{
    using M = BoardStateMachine;
    using D = EventData;
    // The map stores the addresses of these objects, so they must be static. One set serves every
    // machine, because the machine to act on is passed in with each call.
    static const StateAction<M, D, &M::ST_NoPower> noPower;
    static const StateAction<M, D, &M::ST_NotPresent> notPresent;
    static const StateAction<M, D, &M::ST_Seated> seated;
    static const StateAction<M, D, &M::ST_Connecting> connecting;
    static const StateAction<M, D, &M::ST_Connected> connected;
    static const StateAction<M, D, &M::ST_Initializing> initializing;
    static const StateAction<M, D, &M::ST_Operational> operational;
    static const StateAction<M, D, &M::ST_Reset> reset;
    static const StateAction<M, D, &M::ST_Debug> debug;
    static const StateAction<M, D, &M::ST_FirmwareUpdate> firmwareUpdate;
    static const StateAction<M, D, &M::ST_InWrongSlot> inWrongSlot;
    static const StateAction<M, D, &M::ST_Revive> revive;
    static const StateAction<M, D, &M::ST_Error> error;
    static const GuardCondition<M, D, &M::GD_Connecting_Guard> connectingGuard;
    static const GuardCondition<M, D, &M::GD_FirmwareUpdate_Guard> firmwareUpdateGuard;
    static const GuardCondition<M, D, &M::GD_Revive_Guard> reviveGuard;
    static const EntryAction<M, D, &M::EN_NotPresent_Entry> notPresentEntry;
    static const EntryAction<M, D, &M::EN_Seated_Entry> seatedEntry;
    static const EntryAction<M, D, &M::EN_Connecting_Entry> connectingEntry;
    static const EntryAction<M, D, &M::EN_Operational_entry> operationalEntry;
    static const EntryAction<M, D, &M::EN_Reset_Entry> resetEntry;
    static const EntryAction<M, D, &M::EN_Error_Entry> errorEntry;
    static const EntryAction<M, D, &M::EN_Unlinked_Entry> unlinkedEntry;
    static const ExitAction<M, &M::EX_Reset_Exit> resetExit;
    // Indexed by the state's number like kTransitions, so a new state needs its row at the same
    // place in both. The columns are action, guard, entry and exit.
    static const StateMapRowEx map[State::kCount] = {
        {&noPower, nullptr, nullptr, nullptr},
        {&notPresent, nullptr, &notPresentEntry, nullptr},
        {&seated, nullptr, &seatedEntry, nullptr},
        {&connecting, &connectingGuard, &connectingEntry, nullptr},
        {&connected, nullptr, nullptr, nullptr},
        {&initializing, nullptr, nullptr, nullptr},
        {&operational, nullptr, &operationalEntry, nullptr},
        {&reset, nullptr, &resetEntry, &resetExit},
        {&debug, nullptr, &unlinkedEntry, nullptr},
        {&firmwareUpdate, &firmwareUpdateGuard, &unlinkedEntry, nullptr},
        {&inWrongSlot, nullptr, nullptr, nullptr},
        {&revive, &reviveGuard, &unlinkedEntry, nullptr},
        {&error, nullptr, &errorEntry, nullptr},
    };
    return map;
}

void BoardStateMachine::runStateAction()
{
    const unsigned char current = GetCurrentState();
    if (current >= State::kCount) {
        FaultHandler(kFile, kStateOutOfRangeLine);
    }
    // Invoked directly and not as a transition, so a pass that stays in its state runs no guard,
    // entry or exit action.
    GetStateMapEx()[current].state->InvokeStateAction(this, &noEventData);
    // A transition the action asked for runs now, under the same lock.
    StateEngine();
}

// Leaves a request with the engine, which carries it out after the calling action has returned.
// Code after a goTo therefore still runs in the old state, which is why the actions return right
// behind it.
void BoardStateMachine::goTo(unsigned char state, const EventData* data)
{
    InternalEvent(state, data);
}

// Polled in FirmwareUpdate, Revive and Error, so a missing board ends these states even if no
// CardRemoved event arrives.
void BoardStateMachine::leaveWhenAbsent()
{
    if (!isBoardPresent()) {
        goTo(State::NotPresent);
    }
}

// State actions ------------------------------------------------------------------

void BoardStateMachine::ST_NoPower(const EventData*) {}

// Polls the slot, so a board that was there before power-on is found without a CardInserted event.
// While the slot stays empty, the lanes are switched off again on every pass.
void BoardStateMachine::ST_NotPresent(const EventData*)
{
    if (!isBoardPresent()) {
        switchOffUnusedXpLanes();
        return;
    }
    switchOnXpLanes();
    goTo(State::Seated);
}

void BoardStateMachine::ST_Seated(const EventData*)
{
    // The entry action has already asked to cancel the update; as long as one is still in progress
    // the board waits here, so no connection is started beside it.
    if (!isUpdateInProgress()) {
        goTo(State::Connecting);
    }
}

// Takes one step per pass. With connectPending_ set, a pass opens a new attempt and clears the
// flag if that worked; the following pass checks the result. So pass 1 opens, pass 2 finds no
// connection, pass 3 opens afresh, until the connection stands, the time runs out or another check
// ends the state.
void BoardStateMachine::ST_Connecting(const EventData*)
{
    if (!isConnectingThread()) {
        return;
    }
    if (!isBoardPresent()) {
        // An attempt already under way belonged to the board that left; the next board must begin
        // with a new one.
        connectPending_ = true;
        goTo(State::NotPresent);
        return;
    }
    // The entry action counts before this check reads: from 10, the first entry leaves 9 and the
    // tenth leaves 0, which ends in Error here. Entries are counted, not the attempts made during
    // one stay.
    if (triesLeft_ == 0) {
        getLog()->log(Log::Error, kActionTag, 0,
                      "BootUp try limit (x10) exceed, falling back to error state.");
        goTo(State::Error);
        return;
    }
    // Runs from the entry into Connecting and covers all attempts of that stay together.
    if (connectTimeOut_.isExpired()) {
        getLog()->log(Log::Error, kActionTag, 0,
                      "Connection timeout (60 seconds) exceeded, falling back to error state.");
        goTo(State::Error);
        return;
    }
    // Asked before any connection step, so a board in updater mode gets no attempt. If reviving is
    // switched off, it stays here until the timeout takes it to Error.
    if (isInUpdaterMode()) {
        if (!getDoNotReviveBoards()) {
            // Said by the guard once the revive is queued: a refused one is
            // asked again on the next pass, and the engine says why.
            goTo(State::Revive, new ReviveEventData(false));
        }
        return;
    }
    if (connectPending_) {
        // If either call fails the flag stays set, and the next pass repeats both from the start.
        if (initConnection() && openConnection()) {
            connectPending_ = false;
        }
        return;
    }
    // Set before the result is known: a failed check then leads to a new attempt, and after a
    // success the flag is ready for the next time the link is lost.
    connectPending_ = true;
    if (checkConnectionOpened()) {
        handleBoardConnected();
        goTo(State::Connected);
    }
}

void BoardStateMachine::ST_Connected(const EventData*)
{
    goTo(State::Initializing);
}

void BoardStateMachine::ST_Initializing(const EventData*)
{
    // Runs to its end within this pass and under the machine's lock, so events raised by other
    // threads wait until it returns.
    ErrorCode result = init();
    switch (result.getLastError()) {
        case 0:
            goTo(State::Operational);
            break;
        case 2:
            // Both flags false: the firmware versions are respected. If the guard refuses, the
            // board stays in Initializing and the next pass runs init again.
            goTo(State::FirmwareUpdate, new FirmwareUpdateEventData(false, false));
            break;
        case 3:
            goTo(State::InWrongSlot);
            break;
        default:
            // A link lost meanwhile failed the reads, not the board: its
            // disconnection waits for this pass to end and would find the
            // board in Error, which a seated board never leaves. So the loss
            // is taken here, as in every connected state.
            if (!isLinkUp()) {
                getLog()->log(Log::Notice, kActionTag, 0,
                              "Connection lost during initialisation, connecting again.");
                goTo(State::Connecting);
            } else {
                goTo(State::Error);
            }
            break;
    }
}

void BoardStateMachine::ST_Operational(const EventData*) {}

void BoardStateMachine::ST_Reset(const EventData*)
{
    // The pulse can end while an update is still in progress; the board stays in reset until both
    // are over.
    if (isResetDone() && !isUpdateInProgress()) {
        finishResetProcess();
        // A hold set during the pulse keeps the board in reset: that is Debug.
        goTo(debugHold_.load() ? State::Debug : State::Seated);
    }
}

void BoardStateMachine::ST_Debug(const EventData*)
{
    if (!debugHold_.load()) {
        goTo(State::Seated);
    }
}

void BoardStateMachine::ST_FirmwareUpdate(const EventData*)
{
    leaveWhenAbsent();
}

// Nothing to poll: the board leaves this state through events, such as its removal or the loss of
// its connection.
void BoardStateMachine::ST_InWrongSlot(const EventData*) {}

void BoardStateMachine::ST_Revive(const EventData*)
{
    leaveWhenAbsent();
}

void BoardStateMachine::ST_Error(const EventData*)
{
    leaveWhenAbsent();
}

// Guards ---------------------------------------------------------------------------

bool BoardStateMachine::GD_Connecting_Guard(const EventData*)
{
    return true;
}

// More than a test: it requests the update itself, and the state is entered only if that
// succeeded. Null data or data of another type makes the cast yield null, which refuses the
// transition.
bool BoardStateMachine::GD_FirmwareUpdate_Guard(const EventData* data)
{
    const auto* request = dynamic_cast<const FirmwareUpdateEventData*>(data);
    return request != nullptr && fwUpgradeViaEthernet(request->force, request->forceFwu);
}

// Also does the queuing, so Revive is entered only with the revival accepted. On false the board
// remains where it was.
bool BoardStateMachine::GD_Revive_Guard(const EventData* data)
{
    const auto* request = dynamic_cast<const ReviveEventData*>(data);
    if (request == nullptr) {
        return false;
    }
    if (request->dead) {
        return reviveBoardFromDeadState();
    }
    if (!reviveBoardFromFwp2Mode()) {
        return false;
    }
    getLog()->log(Log::Notice, kActionTag, 0, "Board is in FWP2 mode, queued to revive.");
    return true;
}

// Entry and exit actions -----------------------------------------------------------

void BoardStateMachine::EN_NotPresent_Entry(const EventData*)
{
    triesLeft_ = kBootTries;
    (void)cancelFirmwareUpdate();  // false: none was queued
}

void BoardStateMachine::EN_Seated_Entry(const EventData*)
{
    (void)cancelFirmwareUpdate();  // false: none was queued
}

void BoardStateMachine::EN_Connecting_Entry(const EventData*)
{
    connectTimeOut_.start();
    // Without the test, 0 would wrap to 255 in the unsigned counter and lift the limit.
    if (triesLeft_ > 0) {
        --triesLeft_;
    }
}

void BoardStateMachine::EN_Operational_entry(const EventData*)
{
    // Refilled here and not in Connected: a board whose link keeps dropping during initialisation
    // returns to Connecting each time and must use up its tries.
    triesLeft_ = kBootTries;
}

void BoardStateMachine::EN_Reset_Entry(const EventData*)
{
    if (debugHold_.load()) {
        return;
    }
    (void)cancelFirmwareUpdate();  // false: none was queued
    // Follows the cancel, so a queued update is withdrawn before the board goes into reset.
    resetBoard();
    triesLeft_ = kBootTries;
}

void BoardStateMachine::EN_Error_Entry(const EventData*)
{
    // Matters on the way out through Debug: neither Debug, Seated nor Connecting refills the
    // count, so with 0 left the board would fall back into Error at once.
    triesLeft_ = kBootTries;
    (void)cancelFirmwareUpdate();  // false: none was queued
}

void BoardStateMachine::EN_Unlinked_Entry(const EventData*)
{
    closeConnection();
    // The flag is false if the state changed between the pass that opened an attempt and the pass
    // that checks it. Left so, the next stay in Connecting would begin by checking the stream just
    // closed.
    connectPending_ = true;
}

// Runs after a normal end as well, when finishResetProcess has already been called, so
// abortResetProcess must cope with a pulse that is over.
void BoardStateMachine::EX_Reset_Exit()
{
    abortResetProcess();
}
