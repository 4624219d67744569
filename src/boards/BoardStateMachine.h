#pragma once

#include "boards/TimeOut.h"
#include "runtime/ErrorCode.h"
#include "runtime/Mutex.h"
#include "runtime/StateMachine.h"

#include <atomic>
#include <cstdint>

class Log;
class Timer;

// The life cycle of one slot's board: power, presence, the TCP connection to
// its BX3 server, initialisation and operation, and the detours of reset,
// debug hold, firmware update, revival and error. Events come from the board
// manager, the link reader, the board's nodes and the update manager; the
// board manager thread runs the current state's action every 100 ms (see
// Board::stateHandler). The board supplies the operations the actions call.
//
// Every event and every periodic pass takes the machine's own lock (not
// recursive) for its whole run, nested transitions included; no action
// raises an event on its own machine. The current state may be read
// without the lock.
class BoardStateMachine : public StateMachine, public StateMachine::StateChangeListener
{
public:
    // One byte; the numbers are what other subsystems read.
    class State
    {
    public:
        enum Value : unsigned char {
            NoPower = 0,
            NotPresent = 1,
            Seated = 2,
            Connecting = 3,
            Connected = 4,
            Initializing = 5,
            Operational = 6,
            Reset = 7,
            Debug = 8,
            FirmwareUpdate = 9,
            InWrongSlot = 10,
            Revive = 11,
            Error = 12,
        };
        static constexpr unsigned char kCount = 13;

        constexpr State(unsigned char value = NoPower) : value_(value) {}
        constexpr operator unsigned char() const { return value_; }

    private:
        unsigned char value_;
    };

    // What an update request asks: ignore the application firmware versions,
    // ignore the firmware updater's version.
    class FirmwareUpdateEventData : public EventData
    {
    public:
        FirmwareUpdateEventData(bool forceUpdate, bool forceFwuUpdate)
            : force(forceUpdate), forceFwu(forceFwuUpdate)
        {}
        const bool force;
        const bool forceFwu;
    };

    // False: revive a board from its updater mode; true: a dead board.
    class ReviveEventData : public EventData
    {
    public:
        explicit ReviveEventData(bool deadBoard) : dead(deadBoard) {}
        const bool dead;
    };

    // The payload of every periodic pass.
    static const EventData noEventData;

    static constexpr unsigned int kConnectTimeoutMs = 60000;
    static constexpr unsigned char kBootTries = 10;

    // The namespace file is the control network's (null: the program's
    // own); the clock times the connection (null: the monotonic clock).
    explicit BoardStateMachine(const char* namespacePath, Timer* clock = nullptr);
    ~BoardStateMachine() override;

    // True when the current state does not ignore the event, whatever the
    // target's guard then decided.
    bool event_PowerOn();
    bool event_Restart();
    bool event_updateDone();
    bool event_Error();
    bool event_CardInserted();
    bool event_CardRemoved();
    bool event_ConnectionClosed();
    bool event_CardReseted();
    bool event_FirmwareUpgradeEthernet(bool force, bool forceFwu);
    bool event_EnterDebug();

    State getCurrentState() const { return State(published_.load()); }
    // "Unknown" for anything past Error.
    static const char* getStateAsString(unsigned char state);
    const char* getCurrentStateAsString() const { return getStateAsString(getCurrentState()); }
    void printCurrentState() const;

    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }

    // Set while the board is held in reset through its DEBUG node: entering
    // Reset then leaves the board alone, and Debug lasts until it is clear.
    bool isDebugHold() const { return debugHold_.load(); }
    unsigned char getTriesLeft() const { return triesLeft_; }

protected:
    // One pass of the current state's action; the caller holds the lock.
    void runStateAction();
    void setDebugHold(bool hold) { debugHold_.store(hold); }
    const char* getNamespacePath() const { return namespacePath_; }

    // What the actions do to the board.
    virtual const char* getId() const = 0;
    virtual Log* getLog() const = 0;
    virtual bool isBoardPresent() = 0;
    virtual bool isUpdateInProgress() = 0;
    [[nodiscard]] virtual bool cancelFirmwareUpdate() = 0;
    virtual void switchOnXpLanes() = 0;
    virtual void switchOffUnusedXpLanes() = 0;
    [[nodiscard]] virtual bool initConnection() = 0;
    [[nodiscard]] virtual bool openConnection() = 0;
    virtual bool checkConnectionOpened() = 0;
    virtual void handleBoardConnected() = 0;
    // Whether the connection is still there: watched by the link reader
    // and not hung up by the board.
    virtual bool isLinkUp() = 0;
    // Last error 0: success, 2: update needed, 3: wrong slot; else failure.
    [[nodiscard]] virtual ErrorCode init() = 0;
    virtual void resetBoard() = 0;
    virtual bool isResetDone() = 0;
    virtual void finishResetProcess() = 0;
    // Stops a reset pulse that is still running and releases the line.
    virtual void abortResetProcess() = 0;
    // Leaves the link reader's queue and closes the stream.
    virtual void closeConnection() = 0;
    [[nodiscard]] virtual bool fwUpgradeViaEthernet(bool force, bool forceFwu) = 0;
    [[nodiscard]] virtual bool reviveBoardFromFwp2Mode() = 0;
    [[nodiscard]] virtual bool reviveBoardFromDeadState() = 0;
    // The device-updater probe of the board's address.
    virtual bool isInUpdaterMode() = 0;
    // Whether this thread may probe and connect: a transition into
    // Connecting raised elsewhere waits for the next periodic pass, so no
    // other thread blocks on a probe or joins the control network.
    virtual bool isConnectingThread() = 0;
    virtual bool getDoNotReviveBoards() = 0;

private:
    enum Event : unsigned char {
        PowerOn,
        Restart,
        UpdateDone,
        ErrorEvent,
        CardInserted,
        CardRemoved,
        ConnectionClosed,
        CardReseted,
        FirmwareUpgradeEthernet,
        EnterDebug,
        kEventCount
    };
    class Publisher : public StateMachine::StateChangeListener
    {
    public:
        explicit Publisher(std::atomic<unsigned char>& state) : state_(state) {}
        void signalNewState(unsigned char state) override { state_.store(state); }

    private:
        std::atomic<unsigned char>& state_;
    };

    static const unsigned char kTransitions[State::kCount][kEventCount];

    // The text null: the event is not logged.
    bool raise(Event event, const EventData* data, const char* text);
    void goTo(unsigned char state, const EventData* data = nullptr);

    const StateMapRow* GetStateMap() override { return nullptr; }
    const StateMapRowEx* GetStateMapEx() override;

    void ST_NoPower(const EventData* data);
    void ST_NotPresent(const EventData* data);
    void ST_Seated(const EventData* data);
    void ST_Connecting(const EventData* data);
    void ST_Connected(const EventData* data);
    void ST_Initializing(const EventData* data);
    void ST_Operational(const EventData* data);
    void ST_Reset(const EventData* data);
    void ST_Debug(const EventData* data);
    void ST_FirmwareUpdate(const EventData* data);
    void ST_InWrongSlot(const EventData* data);
    void ST_Revive(const EventData* data);
    void ST_Error(const EventData* data);

    bool GD_Connecting_Guard(const EventData* data);
    bool GD_FirmwareUpdate_Guard(const EventData* data);
    bool GD_Revive_Guard(const EventData* data);

    void EN_NotPresent_Entry(const EventData* data);
    void EN_Seated_Entry(const EventData* data);
    void EN_Connecting_Entry(const EventData* data);
    void EN_Operational_entry(const EventData* data);
    void EN_Reset_Entry(const EventData* data);
    void EN_Error_Entry(const EventData* data);
    // A board held, updated or revived has no link to read meanwhile; a
    // reconnection afterwards must be a fresh one.
    void EN_Unlinked_Entry(const EventData* data);
    // Leaving Reset before the pulse ended (an error) must not leave the
    // board held or the timer running.
    void EX_Reset_Exit();

    // Any state action sends an absent board here.
    void leaveWhenAbsent();

    Mutex lock_{LockPlace::boardMachine};
    std::atomic<unsigned char> published_{State::NoPower};
    Publisher publisher_;
    std::atomic<bool> debugHold_{false};
    bool connectPending_ = true;
    TimeOut connectTimeOut_;
    unsigned char triesLeft_ = kBootTries;
    const char* namespacePath_;
};
