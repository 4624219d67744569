#pragma once

#include "runtime/DelegatedEvent.h"
#include "runtime/ErrorCode.h"
#include "runtime/IpV4Address.h"
#include "runtime/Log.h"
#include "runtime/Mutex.h"

#include <cstdint>
#include <sstream>
#include <string>

// One phase of a task's work on one board: a state machine whose main()
// runs to its end on the task's thread and answers 0 (success), 1 (failed)
// or 2 (canceled). The cancel flag is the only member another thread
// touches. The three text events carry the state entered, a status text
// (empty: none) and the board's identity to the task.
class Step
{
public:
    static constexpr unsigned int kSuccess = 0;
    static constexpr unsigned int kFailed = 1;
    static constexpr unsigned int kCanceled = 2;

    // A state to run, how many more runs of it are allowed after the
    // current one, and the pause after each run.
    template <typename StateType>
    class State
    {
    public:
        State(StateType stateValue, uint8_t retries, uint32_t waitMs)
            : state(stateValue), retryCount(retries), waitTimeMs(waitMs)
        {
            checkStateValue(retryCount, waitTimeMs);
        }

        // Consumes one run: a value with none left becomes Error.
        State& operator()()
        {
            if (retryCount > 0) {
                --retryCount;
            } else {
                state = StateType::Error;
            }
            return *this;
        }

        StateType state;
        uint8_t retryCount;
        uint32_t waitTimeMs;
    };

    // The pause and retry budget of every fresh state the framework makes.
    static constexpr uint8_t kRetries = 10;
    static constexpr uint32_t kWaitMs = 244;
    static constexpr const char* kSuccessText = "Success, step finished.";

    // A zero wait or retry count is a programming error: it stops the process.
    static void checkStateValue(uint8_t retryCount, uint32_t waitTimeMs);

    Step(Log* log, const char* workDirectory, const IpV4Address& address,
         const char* packageFolderPath, const char* boardsFolderPath, const char* versionFilePath);
    virtual ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

    [[nodiscard]] virtual ErrorCode main() = 0;
    virtual const char* getName() const = 0;

    void setCancel();
    bool isCanceled() const;

    DelegatedEvent<void(const std::string&)> stepStateChanged;
    DelegatedEvent<void(const std::string&)> statusMessage;
    DelegatedEvent<void(const std::string&)> deviceIdentified;

    const std::string& getDescription() const { return description_; }

protected:
    void clearStatusMessage();

    // The parts one after the other, no separator; logged unless empty.
    template <typename... Args>
    void sendStatusMessage(Log::Level level, const Args&... parts)
    {
        const std::string text = join(parts...);
        statusMessage(text);
        if (!text.empty()) {
            log_->log(level, getName(), 0, "%s", text.c_str());
        }
    }

    template <typename... Args>
    void sendDeviceInformations(const Args&... parts)
    {
        deviceIdentified(join(parts...));
    }

    // The loop every step's main() runs. Machine supplies
    //   State<StateType> runState(State<StateType>& current)  (not final)
    //   std::string stateName(StateType)
    //   bool testsCancel() const
    //   bool cardRemoved()            (the seat test; false: none made)
    //   const char* failureText(), cancelText(), successText() const
    //                                 (the description follows each)
    template <typename StateType, typename Machine>
    [[nodiscard]] ErrorCode stateLoop(State<StateType>& current, Machine& machine);

    // Sleeps; tests of the loop count the pauses instead.
    virtual void pause(uint32_t milliseconds);

    Log* log_;
    const IpV4Address address_;
    const char* workDirectory_;
    const char* packageFolderPath_;
    const char* boardsFolderPath_;
    const char* versionFilePath_;
    std::string description_;

private:
    template <typename... Args>
    static std::string join(const Args&... parts)
    {
        std::ostringstream text;
        static_cast<void>(std::initializer_list<int>{(text << parts, 0)...});
        return text.str();
    }

    mutable Mutex mutex_;
    bool canceled_ = false;
};

template <typename StateType, typename Machine>
ErrorCode Step::stateLoop(State<StateType>& current, Machine& machine)
{
    for (;;) {
        switch (current.state) {
            case StateType::Error:
                log_->log(Log::Error, getName(), 0, "%s%s", machine.failureText(),
                          description_.c_str());
                return ErrorCode(kFailed);
            case StateType::Canceled:
                log_->log(Log::Warning, getName(), 0, "%s%s", machine.cancelText(),
                          description_.c_str());
                return ErrorCode(kCanceled);
            case StateType::Success:
                sendStatusMessage(Log::Notice, machine.successText(), description_);
                return ErrorCode(kSuccess);
            default:
                break;
        }
        State<StateType> next = machine.runState(current);
        if (machine.testsCancel() && isCanceled()) {
            next = State<StateType>(StateType::Canceled, kRetries, kWaitMs);
        }
        // After the cancel test: a removed card wins over a cancel.
        if (machine.cardRemoved()) {
            sendStatusMessage(Log::Error, "Card is not seated, maybe removed", description_);
            next = State<StateType>(StateType::Error, kRetries, kWaitMs);
        }
        if (next.state != current.state) {
            stepStateChanged(machine.stateName(next.state));
            // The text that led into Error or Success stays standing.
            if (next.state != StateType::Error && next.state != StateType::Success) {
                clearStatusMessage();
            }
        }
        current = next;
        current();
        pause(current.waitTimeMs);
    }
}
