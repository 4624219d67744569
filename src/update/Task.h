#pragma once

#include "runtime/DelegatedEvent.h"
#include "runtime/ErrorCode.h"
#include "runtime/IpV4Address.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"
#include "update/Step.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The unit of work of the update engine: one board, one thread named after
// the task, an ordered list of steps run one after the other. The first
// step that does not succeed ends the task; its result becomes the exit
// status. The task gives its steps its log and its work directory
// "/mnt/temp/firmware_update/<name>" (under the system root), whose text
// file "log" holds the start and the finish line of the task.
//
// Always owned through std::shared_ptr. Steps are added before the start;
// a task runs once. Only cancelTask comes from other threads.
class Task : public Thread, public std::enable_shared_from_this<Task>
{
public:
    enum ExitStatus { Success = 0, Failed = 1, Canceled = 2 };

    using StepEvent =
        DelegatedEvent<void(std::shared_ptr<Step const>, std::shared_ptr<Task const>)>;
    using TextEvent = DelegatedEvent<void(const std::string&)>;

    static constexpr const char* kWorkFolder = "/mnt/temp/firmware_update/";
    static constexpr uint32_t kStatePauseMs = 300;
    static constexpr unsigned int kLogFacility = 128;

    Task(const IpV4Address& address, const std::string& taskName);
    ~Task() override;

    // Builds the step with the task's log and work directory in front of the
    // arguments. 1 without adding anything once the task was started.
    template <class StepClass, typename... Args>
    [[nodiscard]] ErrorCode addStep(Args&&... arguments)
    {
        if (started_.load() || isRunning()) {
            return ErrorCode(1);
        }
        LockGuard guard(mutex_);
        auto step = std::make_shared<StepClass>(log_, workDirectory_.c_str(),
                                                std::forward<Args>(arguments)...);
        steps_.push_back(step);
        nextStep_ = 0;
        step->stepStateChanged.template addDelegate<Task, &Task::onStepChangedInternal>(this);
        step->statusMessage.template addDelegate<Task, &Task::onStatusMessageInternal>(this);
        step->deviceIdentified.template addDelegate<Task, &Task::onDeviceIdentifiedInternal>(this);
        stepAdded(step, shared_from_this());
        return ErrorCode(0);
    }

    // Every step gets its cancel flag; neither waits nor stops the thread.
    void cancelTask();

    // Once called, no step can be added any more.
    [[nodiscard]] int start() override;

    IpV4Address getIpAddress() const { return address_; }
    ExitStatus getExitStatus() const { return exitStatus_.load(); }
    const std::string& getTaskName() const { return taskName_; }
    uint8_t getNumberOfSteps() const;
    // How many steps the run loop has taken so far.
    uint8_t getNumberOfCurrentStep() const;
    const std::string& getWorkDirectory() const { return workDirectory_; }
    Log* getLog() const { return log_; }

    StepEvent stepAdded;
    StepEvent nextStep;
    StepEvent stepFinished;
    TextEvent stepStateChanged;
    TextEvent statusMessage;
    TextEvent deviceIdentified;

protected:
    void main() override;
    // Sleeps; tests count the pauses instead.
    virtual void pause(uint32_t milliseconds);

private:
    enum class RunState { TakeNextStep, RunStep, HasFailed, AllDone, WasCanceled, End };

    RunState runOnce(RunState state);
    void prepareWorkDirectory();
    void appendLogLine(const char* text, bool truncate);

    void onStepChangedInternal(const std::string& text) { stepStateChanged(text); }
    void onStatusMessageInternal(const std::string& text) { statusMessage(text); }
    void onDeviceIdentifiedInternal(const std::string& text) { deviceIdentified(text); }

    const IpV4Address address_;
    const std::string taskName_;
    // Resolved under the system root: steps hand it to external programs.
    const std::string workDirectory_;
    Log* log_;
    // Guards steps_ against addStep and cancelTask.
    mutable Mutex mutex_;
    std::vector<std::shared_ptr<Step>> steps_;
    std::atomic<std::size_t> nextStep_{0};
    std::atomic<ExitStatus> exitStatus_{Success};
    std::atomic<bool> started_{false};
    std::shared_ptr<Step> currentStep_;
};
