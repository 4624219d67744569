#include "update/UpdateManager.h"

#include "runtime/LogPool.h"
#include "runtime/OsSystem.h"
#include "update/FwuUpdateEthernetStep.h"
#include "update/PackageCheck.h"
#include "update/PartNumberXmlParser.h"
#include "update/ProductHandler.h"
#include "update/ReviveFromDeadState.h"
#include "update/ReviveFromFwp2Mode.h"
#include "update/UpdateStep.h"

#include <unistd.h>

#include <cstring>
#include <utility>

namespace {

std::string requiredPath(const char* packageFolderPath)
{
    Os::System::verify(packageFolderPath != nullptr,
                       "packageFolderPath != nullptr && \"The path to the package folder must be "
                       "provided!\"");
    return packageFolderPath;
}

}  // namespace

UpdateManager::UpdateManager(ResetPinControlManager& resetPinControlManager,
                             std::shared_ptr<Gpio> dfuBootPin,
                             std::shared_ptr<Gpio> ethernetBootPin, const char* packageFolderPath,
                             const char* netnsPath)
    : Thread(kThreadName),
      packageFolderPath_(requiredPath(packageFolderPath)),
      versionFilePath_(packageFolderPath_ + "/version.xml"),
      boardsFolderPath_(packageFolderPath_ + "/boards"),
      dfuFlasherManager_(kDfuDevicePath),
      messageHandlerManager_(kSessionPoolSize, netnsPath),
      bootModeControlManager_(std::move(dfuBootPin), std::move(ethernetBootPin)),
      resetPinControlManager_(resetPinControlManager),
      log_(LogPool::getInstance()->getLog("FirmwareUpdateManager", Task::kLogFacility))
{}

UpdateManager::~UpdateManager()
{
    stop();
    // A task thread left running would go on using the sessions, the boot
    // lines and the flasher destroyed with this object: each is cancelled
    // and awaited (a step sees its flag after its current state). No
    // taskFinished is fired any more.
    TaskMap running;
    {
        LockGuard guard(mutex_);
        queuedTasks_.clear();
        running.swap(runningTasks_);
    }
    for (const TaskMap::value_type& entry : running) {
        entry.second->cancelTask();
    }
    for (const TaskMap::value_type& entry : running) {
        while (entry.second->isRunning()) {
            usleep(kLoopPeriodUs / 10);
        }
    }
}

bool UpdateManager::addUpdateTask(const IpV4Address& address, const std::string& boardId,
                                  bool forceUpdate, bool forceFwuUpdate)
{
    LockGuard guard(mutex_);
    // Checked first: a second request must not reset the running task's
    // work directory and log, which building a task of that name would.
    if (hasTask(address)) {
        return false;
    }
    auto task = std::make_shared<Task>(address, "UpdateTask" + boardId);
    addCommonStep<FwuUpdateEthernetStep>(*task, address, *this, forceFwuUpdate);
    addCommonStep<UpdateStep>(*task, address, *this, forceUpdate);
    return addTask(address, std::move(task));
}

bool UpdateManager::addReviveFromFwp2ModeTask(const IpV4Address& address,
                                              const std::string& boardId)
{
    LockGuard guard(mutex_);
    if (hasTask(address)) {
        return false;
    }
    auto task = std::make_shared<Task>(address, "ReviveTask" + boardId);
    addCommonStep<ReviveFromFwp2Mode>(*task, address, *this);
    return addTask(address, std::move(task));
}

bool UpdateManager::addReviveFromDeadTask(const IpV4Address& address, const std::string& boardId)
{
    LockGuard guard(mutex_);
    if (hasTask(address)) {
        return false;
    }
    auto task = std::make_shared<Task>(address, "ReviveTask" + boardId);
    addCommonStep<ReviveFromDeadState>(*task, address, *this, dfuFlasherManager_);
    return addTask(address, std::move(task));
}

bool UpdateManager::addTask(const IpV4Address& address, std::shared_ptr<Task> task)
{
    LockGuard guard(mutex_);
    if (task == nullptr || hasTask(address)) {
        return false;
    }
    // The loop clears its flag only on the pass that empties both maps, and
    // start() joins an ended loop first: at most one loop acts on the maps.
    // A loop that cannot be started would strand the task, so it is refused.
    if (!isRunning()) {
        const int started = start();
        if (started != 0) {
            log_->log(Log::Error, kThreadName, static_cast<unsigned int>(started),
                      "Cannot start the update manager thread: %s", std::strerror(started));
            return false;
        }
    }
    queuedTasks_.emplace(address, task);
    taskAdded(task);
    return true;
}

bool UpdateManager::cancelTask(const IpV4Address& address)
{
    LockGuard guard(mutex_);
    for (TaskMap* tasks : {&queuedTasks_, &runningTasks_}) {
        const auto found = tasks->find(address);
        if (found != tasks->end()) {
            found->second->cancelTask();
            return true;
        }
    }
    return false;
}

bool UpdateManager::isInQueue(const IpV4Address& address) const
{
    LockGuard guard(mutex_);
    return hasTask(address);
}

bool UpdateManager::hasTask(const IpV4Address& address) const
{
    return queuedTasks_.count(address) > 0 || runningTasks_.count(address) > 0;
}

PbUid2::PbPackageVersion UpdateManager::getSupportedVersion() const
{
    PartNumberXmlParser parser("", versionFilePath_, packageFolderPath_);
    return parser.getPackageVersion();
}

std::string UpdateManager::findUpdatePackageFault(const std::string& partNumber) const
{
    return findPackageFault(partNumber, {PartNumberXmlParser::kFirmwareUpdaterUpdateEthernetSet,
                                         PartNumberXmlParser::kUpdateSet});
}

std::string UpdateManager::findRevivePackageFault(const std::string& partNumber) const
{
    return findPackageFault(partNumber, {PartNumberXmlParser::kUpdateSet});
}

std::string UpdateManager::findDeadRevivePackageFault() const
{
    return findPackageFault(std::to_string(ReviveFromDeadState::kPartNumber),
                            {PartNumberXmlParser::kProductionSet});
}

std::string UpdateManager::findPackageFault(const std::string& partNumber,
                                            const std::vector<std::string>& setNames) const
{
    const PackageCheck check(packageFolderPath_, versionFilePath_);
    std::string fault = check.findVersionFileFault();
    uint64_t number = 0;
    if (!fault.empty() || !PackageCheck::parsePartNumber(partNumber, &number)) {
        return fault;
    }
    const ProductHandler product(number, packageFolderPath_, versionFilePath_, boardsFolderPath_);
    return check.findBoardFileFault(product.getBoardFilePath(), setNames);
}

void UpdateManager::main()
{
    while (isRunning()) {
        std::vector<TaskMap::value_type> ended;
        {
            LockGuard guard(mutex_);
            startQueuedTasks();
            ended = takeEndedTasks();
        }
        reap(ended);
        if (!isRunning()) {
            break;
        }
        pause(kLoopPeriodUs);
    }
}

void UpdateManager::startQueuedTasks()
{
    if (queuedTasks_.empty()) {
        return;
    }
    // The board must be held in reset when its task begins; waits while a
    // step of another task holds this board's pin.
    for (const TaskMap::value_type& entry : queuedTasks_) {
        const std::shared_ptr<Gpio> pin = resetPinControlManager_.acquireResetPin(entry.first);
        if (pin != nullptr) {
            // Each task's steps drive the pin again and fail on a board that
            // does not follow: a refusal here is seen there.
            static_cast<void>(pin->clear());
        }
    }
    for (const TaskMap::value_type& entry : queuedTasks_) {
        const int started = entry.second->start();
        if (started != 0) {
            log_->log(Log::Error, kThreadName, static_cast<unsigned int>(started),
                      "Cannot start task %s: %s", entry.second->getTaskName().c_str(),
                      std::strerror(started));
            failedStarts_.insert(entry.first);
        }
        runningTasks_.insert(entry);
    }
    queuedTasks_.clear();
}

std::vector<UpdateManager::TaskMap::value_type> UpdateManager::takeEndedTasks()
{
    std::vector<TaskMap::value_type> ended;
    for (const TaskMap::value_type& entry : runningTasks_) {
        if (!entry.second->isRunning()) {
            ended.push_back(entry);
        }
    }
    return ended;
}

void UpdateManager::reap(const std::vector<TaskMap::value_type>& ended)
{
    for (const TaskMap::value_type& entry : ended) {
        Task::ExitStatus status = entry.second->getExitStatus();
        {
            LockGuard guard(mutex_);
            if (failedStarts_.erase(entry.first) > 0) {
                status = Task::Failed;
            }
        }
        // Unlocked, the task still registered: isInQueue answers true for it
        // and no second task of the board can be accepted meanwhile.
        taskFinished(entry.second, status);
        LockGuard guard(mutex_);
        runningTasks_.erase(entry.first);
        if (queuedTasks_.empty() && runningTasks_.empty()) {
            setRunning(false);
        }
    }
}

void UpdateManager::pause(uint32_t microseconds)
{
    usleep(microseconds);
}
