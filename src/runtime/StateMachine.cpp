#include "runtime/StateMachine.h"

namespace {

// The file and line texts are what field logs and test scripts look for; they
// name the failing check, not a position in this file.
constexpr const char* kFile = "_DRIVERS_/StateMachine/StateMachine.cpp";
constexpr unsigned int kTooManyStatesLine = 13;
constexpr unsigned int kNoStateMapLine = 79;
constexpr unsigned int kPlainStateOutOfRangeLine = 99;
constexpr unsigned int kPlainRowWithoutStateLine = 117;
constexpr unsigned int kExStateOutOfRangeLine = 155;
constexpr unsigned int kEventInEntryOrExitLine = 192;
constexpr unsigned int kExRowWithoutStateLine = 199;

}  // namespace

StateMachine::StateMachine(unsigned char maxStates, unsigned char initialState)
    : maxStates_(maxStates), currentState_(initialState)
{
    // An initial state outside the table would be read as a row index by the
    // first transition's exit action.
    if (maxStates >= EventIgnored || initialState >= maxStates) {
        FaultHandler(kFile, kTooManyStatesLine);
    }
}

StateMachine::~StateMachine()
{
    delete pEventData_;
}

bool StateMachine::ExternalEvent(unsigned char newState, const EventData* data)
{
    if (newState == EventIgnored) {
        delete data;
        return false;
    }
    InternalEvent(newState, data);
    StateEngine();
    return true;
}

void StateMachine::InternalEvent(unsigned char newState, const EventData* data)
{
    if (data == nullptr) {
        data = new EventData();
    }
    // A second event raised by the same action replaces the first; its
    // payload would otherwise be lost.
    delete pEventData_;
    pEventData_ = data;
    eventGenerated_ = true;
    newState_ = newState;
}

bool StateMachine::StateEngine()
{
    if (const StateMapRow* stateMap = GetStateMap()) {
        StateEngine(stateMap);
        return true;
    }
    if (const StateMapRowEx* stateMapEx = GetStateMapEx()) {
        return StateEngine(stateMapEx);
    }
    FaultHandler(kFile, kNoStateMapLine);
}

void StateMachine::SetCurrentState(unsigned char newState)
{
    currentState_ = newState;
    for (StateChangeListener* listener : listeners) {
        listener->signalNewState(currentState_);
    }
}

const EventData* StateMachine::takePendingEvent()
{
    const EventData* data = pEventData_;
    pEventData_ = nullptr;
    eventGenerated_ = false;
    return data;
}

void StateMachine::StateEngine(const StateMapRow* stateMap)
{
    while (eventGenerated_) {
        if (newState_ >= maxStates_) {
            FaultHandler(kFile, kPlainStateOutOfRangeLine);
        }
        const StateBase* state = stateMap[newState_].state;
        const EventData* data = takePendingEvent();

        SetCurrentState(newState_);
        if (state == nullptr) {
            FaultHandler(kFile, kPlainRowWithoutStateLine);
        }
        state->InvokeStateAction(this, data);
        delete data;
    }
}

bool StateMachine::StateEngine(const StateMapRowEx* stateMapEx)
{
    bool guardResult = false;
    while (eventGenerated_) {
        if (newState_ >= maxStates_) {
            FaultHandler(kFile, kExStateOutOfRangeLine);
        }
        const unsigned char newState = newState_;
        const StateBase* state = stateMapEx[newState].state;
        const GuardBase* guard = stateMapEx[newState].guard;
        const EntryBase* entry = stateMapEx[newState].entry;
        const ExitBase* exit = stateMapEx[currentState_].exit;
        const EventData* data = takePendingEvent();

        guardResult = guard == nullptr || guard->InvokeGuardCondition(this, data);
        if (guardResult) {
            if (newState != currentState_) {
                if (exit != nullptr) {
                    exit->InvokeExitAction(this);
                }
                if (entry != nullptr) {
                    entry->InvokeEntryAction(this, data);
                }
                // Entry and exit actions run between two states; an event
                // raised there has no defined place to go.
                if (eventGenerated_) {
                    FaultHandler(kFile, kEventInEntryOrExitLine);
                }
            }
            SetCurrentState(newState);
            if (state == nullptr) {
                FaultHandler(kFile, kExRowWithoutStateLine);
            }
            state->InvokeStateAction(this, data);
        }
        delete data;
    }
    return guardResult;
}
