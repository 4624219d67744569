#pragma once

#include <type_traits>
#include <typeinfo>
#include <vector>

#include "runtime/FaultHandler.h"

// Base of every event payload. The engine owns each payload it is given and
// deletes it once the state action has run.
class EventData
{
public:
    virtual ~EventData() = default;
};

class StateMachine;

class StateBase
{
public:
    virtual void InvokeStateAction(StateMachine* sm, const EventData* data) const = 0;
    virtual ~StateBase() = default;
};

class GuardBase
{
public:
    // True: the transition may happen.
    virtual bool InvokeGuardCondition(StateMachine* sm, const EventData* data) const = 0;
    virtual ~GuardBase() = default;
};

class EntryBase
{
public:
    virtual void InvokeEntryAction(StateMachine* sm, const EventData* data) const = 0;
    virtual ~EntryBase() = default;
};

class ExitBase
{
public:
    virtual void InvokeExitAction(StateMachine* sm) const = 0;
    virtual ~ExitBase() = default;
};

namespace stateMachineDetail {

constexpr const char* kHeaderFile = "_DRIVERS_/StateMachine/StateMachine.h";
constexpr unsigned int kWrongPayloadTypeLine = 1;

// An event sent without payload carries an empty EventData: a typed action
// then gets an empty payload of its own class (null when that class cannot
// be made empty). A payload of another class would be a table error; calling
// the action with a miscast pointer would be undefined, so it stops like the
// others.
template <class Data>
const Data* payloadAs(const EventData* data)
{
    const Data* typed = dynamic_cast<const Data*>(data);
    if (typed != nullptr || data == nullptr) {
        return typed;
    }
    if (typeid(*data) == typeid(EventData)) {
        if constexpr (std::is_default_constructible_v<Data>) {
            static const Data empty{};
            return &empty;
        } else {
            return nullptr;
        }
    }
    FaultHandler(kHeaderFile, kWrongPayloadTypeLine);
    return nullptr;
}

}  // namespace stateMachineDetail

// Typed adapters: hold nothing and call the derived machine's member function
// with the payload cast to its own class.
template <class SM, class Data, void (SM::*Func)(const Data*)>
class StateAction : public StateBase
{
public:
    void InvokeStateAction(StateMachine* sm, const EventData* data) const override
    {
        (static_cast<SM*>(sm)->*Func)(stateMachineDetail::payloadAs<Data>(data));
    }
};

template <class SM, class Data, bool (SM::*Func)(const Data*)>
class GuardCondition : public GuardBase
{
public:
    bool InvokeGuardCondition(StateMachine* sm, const EventData* data) const override
    {
        return (static_cast<SM*>(sm)->*Func)(stateMachineDetail::payloadAs<Data>(data));
    }
};

template <class SM, class Data, void (SM::*Func)(const Data*)>
class EntryAction : public EntryBase
{
public:
    void InvokeEntryAction(StateMachine* sm, const EventData* data) const override
    {
        (static_cast<SM*>(sm)->*Func)(stateMachineDetail::payloadAs<Data>(data));
    }
};

template <class SM, void (SM::*Func)()>
class ExitAction : public ExitBase
{
public:
    void InvokeExitAction(StateMachine* sm) const override { (static_cast<SM*>(sm)->*Func)(); }
};

struct StateMapRow
{
    const StateBase* const state;
};

struct StateMapRowEx
{
    const StateBase* const state;
    const GuardBase* const guard;
    const EntryBase* const entry;
    const ExitBase* const exit;
};

// Table-driven engine for machines with the states 0 .. maxStates - 1. A
// derived machine supplies one map row per state (plain or extended) and
// event functions that pick the next state and call ExternalEvent.
// The engine takes no lock: the derived machine serialises its events.
class StateMachine
{
public:
    // An event that chooses this state is dropped.
    static constexpr unsigned char EventIgnored = 254;

    class StateChangeListener
    {
    public:
        virtual ~StateChangeListener() = default;
        virtual void signalNewState(unsigned char state) = 0;
    };

    StateMachine(unsigned char maxStates, unsigned char initialState);
    virtual ~StateMachine();

    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    unsigned char GetCurrentState() const { return currentState_; }

    // Told, in order of appending, every time the current state is set. Not
    // owned; the owner appends directly.
    std::vector<StateChangeListener*> listeners;

protected:
    // Takes ownership of data (null: an empty EventData is made). Returns
    // false, deleting data, for EventIgnored; otherwise runs the engine until
    // no event is pending and returns true.
    bool ExternalEvent(unsigned char newState, const EventData* data = nullptr);

    // For state actions: records the next event; it runs after the action
    // returns, inside the same engine loop.
    void InternalEvent(unsigned char newState, const EventData* data = nullptr);

    bool StateEngine();

    void SetCurrentState(unsigned char newState);

    virtual const StateMapRow* GetStateMap() = 0;
    virtual const StateMapRowEx* GetStateMapEx() = 0;

private:
    void StateEngine(const StateMapRow* stateMap);
    bool StateEngine(const StateMapRowEx* stateMapEx);
    const EventData* takePendingEvent();

    const unsigned char maxStates_;
    unsigned char currentState_;
    unsigned char newState_ = 0;
    bool eventGenerated_ = false;
    const EventData* pEventData_ = nullptr;
};
