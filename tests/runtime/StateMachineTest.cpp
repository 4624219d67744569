/*
 * Runs small machines derived from StateMachine and compares the order in which their callbacks
 * ran with an expected trace. A machine supplies either a plain map of state actions or an
 * extended one with guards, entries and exits, and returns null from the getter of the other. An
 * event enters through go() and ExternalEvent, which also works off the events raised by the state
 * actions before it returns. The machine deletes the payloads, and TracedData reports that through
 * g_trace. The death tests run wrongly built machines and match the fault message they print.
 */
#include "runtime/StateMachine.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Set by ExMachine's constructor and cleared by its destructor, so only one ExMachine may be alive
// at a time: a second one would redirect the trace and then switch it off.
std::vector<std::string>* g_trace = nullptr;

struct TracedData : EventData
{
    explicit TracedData(int v) : value(v) {}
    ~TracedData() override
    {
        // Without a living ExMachine there is no trace to write to, and the deletion goes
        // unrecorded.
        if (g_trace != nullptr) {
            g_trace->push_back("delete " + std::to_string(value));
        }
    }
    int value;
};

// Writes into the machine's own trace, which shows where the notification falls among the guards
// and actions.
struct Recorder : StateMachine::StateChangeListener
{
    void signalNewState(unsigned char state) override
    {
        trace.push_back("listener " + std::to_string(state));
    }
    std::vector<std::string>& trace;
    explicit Recorder(std::vector<std::string>& t) : trace(t) {}
};

// Extended map with guards, entries and exits on every state, all traced.
class ExMachine : public StateMachine
{
public:
    // ST_MAX_STATES is the number of states before it and gives the map its size, so new states
    // belong in front of it.
    enum States { A, B, C, ST_MAX_STATES };

    ExMachine() : StateMachine(ST_MAX_STATES, A), recorder(trace)
    {
        // The list holds a pointer into this very object, so a copied machine would still notify
        // the original's recorder.
        listeners.push_back(&recorder);
        g_trace = &trace;
    }
    // The destructor body runs before the members are destroyed, so g_trace is cleared while the
    // trace still exists.
    ~ExMachine() override { g_trace = nullptr; }

    // The result tells whether the event was taken, not whether the state changed: it is true even
    // when the guard refuses, and false for EventIgnored. A payload must come from new, since the
    // machine deletes it.
    bool go(unsigned char state, const EventData* data = nullptr)
    {
        return ExternalEvent(state, data);
    }
    // Runs the engine on an event already posted with InternalEvent and returns the guard's
    // verdict, which go() does not show.
    bool runEngine() { return StateEngine(); }
    using StateMachine::InternalEvent;

    std::vector<std::string> trace;
    Recorder recorder;
    bool allowB = true;
    // Makes the entry action of B raise an event, which the engine treats as a fault; only the
    // death test sets it.
    bool raiseFromEntryB = false;
    bool chainFromC = false;

private:
    void log(const char* what, const EventData* data)
    {
        std::string line = what;
        // An event sent without data arrives as a payload object that is no TracedData and is
        // logged as "empty"; a null pointer would add nothing to the line.
        if (const auto* traced = dynamic_cast<const TracedData*>(data)) {
            line += " " + std::to_string(traced->value);
        } else if (data != nullptr) {
            line += " empty";
        }
        trace.push_back(line);
    }
    void ST_A(const EventData* d) { log("state A", d); }
    void ST_B(const EventData* d) { log("state B", d); }
    void ST_C(const EventData* d)
    {
        log("state C", d);
        if (chainFromC) {
            // Cleared first, so that a later visit to C does not chain again.
            chainFromC = false;
            // This only posts the event. A runs after this action has returned and the payload
            // that led to C has been deleted.
            InternalEvent(A, new TracedData(2));
        }
    }
    bool GD_A(const EventData* d)
    {
        log("guard A", d);
        return true;
    }
    bool GD_B(const EventData* d)
    {
        // Logged before the answer, so a refused transition shows in the trace too.
        log("guard B", d);
        return allowB;
    }
    void EN_B(const EventData* d)
    {
        log("entry B", d);
        if (raiseFromEntryB) {
            InternalEvent(C);
        }
    }
    void EN_C(const EventData* d) { log("entry C", d); }
    // Exit actions get no payload, which is why their lines carry no number.
    void EX_A() { trace.push_back("exit A"); }
    void EX_B() { trace.push_back("exit B"); }

    StateAction<ExMachine, EventData, &ExMachine::ST_A> stA_;
    StateAction<ExMachine, EventData, &ExMachine::ST_B> stB_;
    StateAction<ExMachine, EventData, &ExMachine::ST_C> stC_;
    GuardCondition<ExMachine, EventData, &ExMachine::GD_A> gdA_;
    GuardCondition<ExMachine, EventData, &ExMachine::GD_B> gdB_;
    EntryAction<ExMachine, EventData, &ExMachine::EN_B> enB_;
    EntryAction<ExMachine, EventData, &ExMachine::EN_C> enC_;
    ExitAction<ExMachine, &ExMachine::EX_A> exA_;
    ExitAction<ExMachine, &ExMachine::EX_B> exB_;

    // The columns are state action, guard, entry and exit. The state number is the row index, so
    // the rows must keep the order of States. Null stands for a step that is left out: C can be
    // entered without a guard and left without an exit action.
    const StateMapRowEx map_[ST_MAX_STATES] = {
        {&stA_, &gdA_, nullptr, &exA_},
        {&stB_, &gdB_, &enB_, &exB_},
        {&stC_, nullptr, &enC_, nullptr},
    };

protected:
    const StateMapRow* GetStateMap() override { return nullptr; }
    const StateMapRowEx* GetStateMapEx() override { return map_; }
};

using Trace = std::vector<std::string>;

TEST(StateMachineTest, TransitionRunsGuardExitEntryListenersThenStateAction)
{
    ExMachine sm;
    EXPECT_TRUE(sm.go(ExMachine::B, new TracedData(1)));
    EXPECT_EQ(sm.GetCurrentState(), ExMachine::B);
    EXPECT_EQ(sm.trace,
              (Trace{"guard B 1", "exit A", "entry B 1", "listener 1", "state B 1", "delete 1"}));
}

TEST(StateMachineTest, ReentryRunsNoExitOrEntryButTellsListenersAgain)
{
    ExMachine sm;
    // A is the initial state, so even this first event is a re-entry.
    sm.go(ExMachine::A);
    sm.go(ExMachine::A);
    EXPECT_EQ(sm.trace, (Trace{"guard A empty", "listener 0", "state A empty", "guard A empty",
                               "listener 0", "state A empty"}));
}

TEST(StateMachineTest, FalseGuardKeepsStateAndStillConsumesPayload)
{
    ExMachine sm;
    sm.allowB = false;
    // The guard refuses, yet the event counts as taken and its payload is deleted.
    EXPECT_TRUE(sm.go(ExMachine::B, new TracedData(3)));
    EXPECT_EQ(sm.GetCurrentState(), ExMachine::A);
    EXPECT_EQ(sm.trace, (Trace{"guard B 3", "delete 3"}));

    // The engine itself reports the guard's verdict.
    sm.InternalEvent(ExMachine::B);
    // InternalEvent has only left B pending; this call is what processes it.
    EXPECT_FALSE(sm.runEngine());
    EXPECT_EQ(sm.GetCurrentState(), ExMachine::A);
}

TEST(StateMachineTest, IgnoredEventDeletesPayloadAndTouchesNothing)
{
    ExMachine sm;
    EXPECT_FALSE(sm.go(StateMachine::EventIgnored, new TracedData(4)));
    EXPECT_EQ(sm.GetCurrentState(), ExMachine::A);
    EXPECT_EQ(sm.trace, (Trace{"delete 4"}));
}

TEST(StateMachineTest, InternalEventRunsBeforeExternalEventReturnsAfterFirstPayloadIsDeleted)
{
    ExMachine sm;
    sm.chainFromC = true;
    sm.go(ExMachine::C, new TracedData(1));
    EXPECT_EQ(sm.GetCurrentState(), ExMachine::A);
    // Payload 1 is deleted before the guard of A sees payload 2. Leaving C adds no exit line, as
    // its row has none.
    EXPECT_EQ(sm.trace, (Trace{"exit A", "entry C 1", "listener 2", "state C 1", "delete 1",
                               "guard A 2", "listener 0", "state A 2", "delete 2"}));
}

class PlainMachine : public StateMachine
{
public:
    enum States { IDLE, BUSY, EMPTY_ROW, ST_MAX_STATES };
    PlainMachine() : StateMachine(ST_MAX_STATES, IDLE) {}
    bool go(unsigned char state, const EventData* data = nullptr)
    {
        return ExternalEvent(state, data);
    }
    std::vector<std::string> trace;
    bool busyReturnsToIdle = false;

private:
    void ST_Idle(const EventData* d)
    {
        trace.push_back(dynamic_cast<const TracedData*>(d) != nullptr ? "idle traced"
                                                                      : "idle empty");
    }
    void ST_Busy(const EventData*)
    {
        trace.push_back("busy");
        if (busyReturnsToIdle) {
            InternalEvent(IDLE);
        }
    }
    StateAction<PlainMachine, EventData, &PlainMachine::ST_Idle> idle_;
    StateAction<PlainMachine, EventData, &PlainMachine::ST_Busy> busy_;
    // The last row has no state action on purpose; the death test sends the machine there to
    // provoke the fault.
    const StateMapRow map_[ST_MAX_STATES] = {{&idle_}, {&busy_}, {nullptr}};

protected:
    const StateMapRow* GetStateMap() override { return map_; }
    const StateMapRowEx* GetStateMapEx() override { return nullptr; }
};

TEST(StateMachineTest, PlainMapRunsStateActionsAndChainedEvents)
{
    PlainMachine sm;
    sm.busyReturnsToIdle = true;
    EXPECT_TRUE(sm.go(PlainMachine::BUSY));
    EXPECT_EQ(sm.GetCurrentState(), PlainMachine::IDLE);
    // The flag stays set, but the chain ends here because the idle action raises nothing.
    EXPECT_EQ(sm.trace, (Trace{"busy", "idle empty"}));
}

// FaultHandler writes to standard output; the death test matches standard
// error, so the child sends one into the other first.
#define EXPECT_FAULT(statement, line)                                                            \
    EXPECT_DEATH(                                                                                \
        {                                                                                        \
            dup2(STDERR_FILENO, STDOUT_FILENO);                                                  \
            statement;                                                                           \
        },                                                                                       \
        "Assertion failed in file \\[_DRIVERS_/StateMachine/StateMachine.cpp\\] , line \\[" line \
        "\\]")

// Announces 13 states but fills only row 0. The other rows are zeroed, so states 1 to 12 are in
// range and have no action to run.
class ThirteenStates : public StateMachine
{
public:
    ThirteenStates() : StateMachine(13, 0) {}
    bool go(unsigned char state) { return ExternalEvent(state); }

protected:
    const StateMapRow* GetStateMap() override { return nullptr; }
    const StateMapRowEx* GetStateMapEx() override { return map_; }

private:
    void nothing(const EventData*) {}
    StateAction<ThirteenStates, EventData, &ThirteenStates::nothing> st_;
    const StateMapRowEx map_[13] = {{&st_, nullptr, nullptr, nullptr}};
};

// Returns null from both getters, so the engine finds no table at all.
class NoMap : public StateMachine
{
public:
    NoMap() : StateMachine(2, 0) {}
    bool go(unsigned char state) { return ExternalEvent(state); }

protected:
    const StateMapRow* GetStateMap() override { return nullptr; }
    const StateMapRowEx* GetStateMapEx() override { return nullptr; }
};

// Takes its arguments from the test, to reach the checks made in the base constructor.
class ConstructedWith : public StateMachine
{
public:
    ConstructedWith(unsigned char maxStates, unsigned char initial)
        : StateMachine(maxStates, initial)
    {}

protected:
    const StateMapRow* GetStateMap() override { return nullptr; }
    const StateMapRowEx* GetStateMapEx() override { return nullptr; }
};

TEST(StateMachineDeathTest, TableErrorsStopWithFileAndLine)
{
    // The second argument is the line number that the fault message must print; if the printed
    // numbers change, they have to change here too. 13 is the first state past the table and 255
    // the largest an unsigned char holds, and both stop at the same check.
    EXPECT_FAULT(ThirteenStates().go(13), "155");
    EXPECT_FAULT(ThirteenStates().go(255), "155");
    // State 5 passes the range check and stops later, at its missing state action.
    EXPECT_FAULT(ThirteenStates().go(5), "199");
    EXPECT_FAULT(PlainMachine().go(PlainMachine::ST_MAX_STATES), "99");
    EXPECT_FAULT(PlainMachine().go(PlainMachine::EMPTY_ROW), "117");
    EXPECT_FAULT(NoMap().go(1), "79");
    EXPECT_FAULT(ConstructedWith(254, 0), "13");
    // The initial state must be below the count: with 3 states the highest is 2.
    EXPECT_FAULT(ConstructedWith(3, 3), "13");
    EXPECT_FAULT(
        {
            ExMachine sm;
            sm.raiseFromEntryB = true;
            sm.go(ExMachine::B);
        },
        "192");
}

TEST(StateMachineTest, ATypedActionSentNoPayloadGetsAnEmptyOne)
{
    struct Typed : EventData
    {
        int value = 7;
    };
    class Machine : public StateMachine
    {
    public:
        Machine() : StateMachine(1, 0) {}
        void go(const EventData* d) { ExternalEvent(0, d); }
        std::vector<int> seen;

    protected:
        const StateMapRow* GetStateMap() override { return map_; }
        const StateMapRowEx* GetStateMapEx() override { return nullptr; }

    private:
        // Tells three cases apart: -1 for a null pointer, 7 for a default-constructed Typed and 3
        // for the payload the test sends.
        void act(const Typed* data) { seen.push_back(data == nullptr ? -1 : data->value); }
        StateAction<Machine, Typed, &Machine::act> st_;
        const StateMapRow map_[1] = {{&st_}};
    };
    Machine machine;
    machine.go(nullptr);
    auto* typed = new Typed;
    typed->value = 3;
    machine.go(typed);
    EXPECT_EQ(machine.seen, (std::vector<int>{7, 3}));
}

TEST(StateMachineDeathTest, PayloadOfWrongClassStops)
{
    // Shares only the base class with Typed, so the action's payload check cannot accept it.
    struct Other : EventData
    {
    };
    struct Typed : EventData
    {
    };
    class Machine : public StateMachine
    {
    public:
        Machine() : StateMachine(1, 0) {}
        void go(const EventData* d) { ExternalEvent(0, d); }

    protected:
        const StateMapRow* GetStateMap() override { return map_; }
        const StateMapRowEx* GetStateMapEx() override { return nullptr; }

    private:
        void act(const Typed*) {}
        StateAction<Machine, Typed, &Machine::act> st_;
        const StateMapRow map_[1] = {{&st_}};
    };
    // Written out without EXPECT_FAULT because this fault is reported from the header and that
    // macro expects the .cpp file.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            Machine().go(new Other);
        },
        "Assertion failed in file \\[_DRIVERS_/StateMachine/StateMachine.h\\]");
}

}  // namespace
