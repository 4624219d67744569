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
    : m_maxStates(maxStates), m_currentState(initialState)
{
    // An initial state outside the table would be read as a row index by the
    // first transition's exit action.
    if (maxStates >= EventIgnored || initialState >= maxStates) {
        FaultHandler(kFile, kTooManyStatesLine);
    }
}

StateMachine::~StateMachine()
{
    delete m_pEventData;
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
    delete m_pEventData;
    m_pEventData = data;
    m_eventGenerated = true;
    m_newState = newState;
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
    m_currentState = newState;
    for (StateChangeListener* listener : listeners) {
        listener->signalNewState(m_currentState);
    }
}

const EventData* StateMachine::takePendingEvent()
{
    const EventData* data = m_pEventData;
    m_pEventData = nullptr;
    m_eventGenerated = false;
    return data;
}

void StateMachine::StateEngine(const StateMapRow* stateMap)
{
    while (m_eventGenerated) {
        if (m_newState >= m_maxStates) {
            FaultHandler(kFile, kPlainStateOutOfRangeLine);
        }
        const StateBase* state = stateMap[m_newState].State;
        const EventData* data = takePendingEvent();

        SetCurrentState(m_newState);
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
    while (m_eventGenerated) {
        if (m_newState >= m_maxStates) {
            FaultHandler(kFile, kExStateOutOfRangeLine);
        }
        const unsigned char newState = m_newState;
        const StateBase* state = stateMapEx[newState].State;
        const GuardBase* guard = stateMapEx[newState].Guard;
        const EntryBase* entry = stateMapEx[newState].Entry;
        const ExitBase* exit = stateMapEx[m_currentState].Exit;
        const EventData* data = takePendingEvent();

        guardResult = guard == nullptr || guard->InvokeGuardCondition(this, data);
        if (guardResult) {
            if (newState != m_currentState) {
                if (exit != nullptr) {
                    exit->InvokeExitAction(this);
                }
                if (entry != nullptr) {
                    entry->InvokeEntryAction(this, data);
                }
                // Entry and exit actions run between two states; an event
                // raised there has no defined place to go.
                if (m_eventGenerated) {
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
