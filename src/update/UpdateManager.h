#pragma once

#include "fwp2/Fwp2MessageHandlerManager.h"
#include "identity/PbPackageVersion.h"
#include "runtime/DelegatedEvent.h"
#include "runtime/IpV4Address.h"
#include "runtime/LockGuard.h"
#include "runtime/RecursiveMutex.h"
#include "runtime/Thread.h"
#include "runtime/hw/Gpio.h"
#include "update/BootModeControlManager.h"
#include "update/DfuFlasherManager.h"
#include "update/ResetPinControlManager.h"
#include "update/Task.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Log;

// The scheduler of the update engine: at most one task per board address,
// each started on a thread of its own, every end reported once through
// taskFinished. Owns the resources the steps draw on (device-updater
// sessions, the boot lines, the serial flasher) and borrows the reset pins.
//
// The thread "UpdateManager" runs only while a task is queued or running:
// one pass every 100 ms clears each queued board's reset pin, starts the
// queued tasks in address order and reaps the ended ones.
//
// Lock order: the manager lock, then a board's reset pin; the manager lock
// is never taken while a board's state machine waits for it from a handler
// of ours. taskAdded fires under the lock (a board machine that queues
// under its own lock reaches it through us, so its handlers take no board
// lock); taskFinished fires without it, with the task still registered, so
// the board events it raises may take the board's lock while another
// thread holds that lock and waits for ours.
class UpdateManager : public Thread
{
public:
    using TaskAddedEvent = DelegatedEvent<void(std::shared_ptr<Task const>)>;
    using TaskFinishedEvent = DelegatedEvent<void(std::shared_ptr<Task const>, Task::ExitStatus)>;

    static constexpr const char* kThreadName = "UpdateManager";
    static constexpr uint32_t kLoopPeriodUs = 100000;
    static constexpr unsigned kSessionPoolSize = 1000;
    static constexpr const char* kDfuDevicePath = "/dev/ttymxc1";

    // A null package folder is a programming error; netnsPath may be null
    // (the callers' own network).
    UpdateManager(ResetPinControlManager& resetPinControlManager, std::shared_ptr<Gpio> dfuBootPin,
                  std::shared_ptr<Gpio> ethernetBootPin, const char* packageFolderPath,
                  const char* netnsPath);
    // Ends the loop, cancels the tasks that still run and waits for them.
    ~UpdateManager() override;

    // Each false, building nothing, when the board already has a task.
    [[nodiscard]] bool addUpdateTask(const IpV4Address& address, const std::string& boardId,
                                     bool forceUpdate, bool forceFwuUpdate);
    [[nodiscard]] bool addReviveFromFwp2ModeTask(const IpV4Address& address,
                                                 const std::string& boardId);
    [[nodiscard]] bool addReviveFromDeadTask(const IpV4Address& address,
                                             const std::string& boardId);
    // False, dropping the task, when the address already has one (or the
    // loop cannot be started).
    [[nodiscard]] bool addTask(const IpV4Address& address, std::shared_ptr<Task> task);
    // The task stays registered until its thread has ended and it is reaped.
    [[nodiscard]] bool cancelTask(const IpV4Address& address);
    // True from acceptance until the taskFinished handlers have returned.
    bool isInQueue(const IpV4Address& address) const;
    // Read from the version file on every call.
    PbUid2::PbPackageVersion getSupportedVersion() const;
    // "" when the package can be read for an update task of a board with
    // that part number (its protocol tree's text): the version file, and
    // the board file with the images of both steps' sets. A part number
    // that is no number (a board that never answered) leaves the board
    // file to the steps. Else "<file>: <what is wrong>".
    std::string findUpdatePackageFault(const std::string& partNumber) const;
    // The same for a revive from updater mode: the "update" set.
    std::string findRevivePackageFault(const std::string& partNumber) const;
    // The same for a revive from dead state: the "production" set of the
    // part number that revive writes.
    std::string findDeadRevivePackageFault() const;

    const std::string& getPackageFolderPath() const { return packageFolderPath_; }

    TaskAddedEvent taskAdded;
    TaskFinishedEvent taskFinished;

protected:
    void main() override;
    // Sleeps one period; tests shorten nothing but may observe passes.
    virtual void pause(uint32_t microseconds);

private:
    using TaskMap = std::map<IpV4Address, std::shared_ptr<Task>>;

    // Built with the common step arguments in front of the extra ones.
    template <class StepClass, typename... Extra>
    static void addCommonStep(Task& task, const IpV4Address& address, UpdateManager& manager,
                              Extra&&... extra)
    {
        // The task is new: it takes every step.
        (void)task.addStep<StepClass>(
            address, manager.packageFolderPath_.c_str(), manager.boardsFolderPath_.c_str(),
            manager.versionFilePath_.c_str(), manager.messageHandlerManager_,
            manager.bootModeControlManager_, manager.resetPinControlManager_,
            std::forward<Extra>(extra)...);
    }

    bool hasTask(const IpV4Address& address) const;
    // The version file, then (for a part number that reads as one) the
    // board file with the given sets.
    std::string findPackageFault(const std::string& partNumber,
                                 const std::vector<std::string>& setNames) const;
    void startQueuedTasks();
    std::vector<TaskMap::value_type> takeEndedTasks();
    void reap(const std::vector<TaskMap::value_type>& ended);

    mutable RecursiveMutex mutex_{LockPlace::updateManager};
    const std::string packageFolderPath_;
    const std::string versionFilePath_;
    const std::string boardsFolderPath_;
    TaskMap queuedTasks_;
    TaskMap runningTasks_;
    // Tasks whose thread could not be created: reaped as Failed.
    std::set<IpV4Address> failedStarts_;
    DfuFlasherManager dfuFlasherManager_;
    Fwp2MessageHandlerManager messageHandlerManager_;
    BootModeControlManager bootModeControlManager_;
    ResetPinControlManager& resetPinControlManager_;
    Log* log_;
};
