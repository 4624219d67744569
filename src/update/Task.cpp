#include "update/Task.h"

#include "runtime/LogPool.h"
#include "runtime/SystemClock.h"
#include "runtime/SystemRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr mode_t kDirectoryMode = 0755;
constexpr mode_t kLogFileMode = 0644;
// Holds date(1)'s default form with any zone name.
constexpr std::size_t kDateTextSize = 64;

// The pool keeps one log per name, and two tasks of one name (the earlier
// one not yet destroyed when the next is built) share it: the last of them
// frees it.
std::mutex& logUsersMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, unsigned int>& logUsers()
{
    static std::map<std::string, unsigned int> users;
    return users;
}

Log* takeLog(const std::string& name)
{
    std::lock_guard<std::mutex> guard(logUsersMutex());
    Log* log = LogPool::getInstance()->getLog(name.c_str(), Task::kLogFacility);
    ++logUsers()[name];
    return log;
}

void releaseLog(const std::string& name, Log* log)
{
    std::lock_guard<std::mutex> guard(logUsersMutex());
    auto users = logUsers().find(name);
    if (users == logUsers().end() || --users->second > 0) {
        return;
    }
    logUsers().erase(users);
    if (LogPool::getInstance()->removeLog(log)) {
        delete log;
    }
}

// As date(1) prints it by default, with its line end.
std::string dateLine()
{
    const time_t now = bxr::SystemClock::current().now();
    struct tm local;
    char text[kDateTextSize] = "";
    if (localtime_r(&now, &local) != nullptr) {
        strftime(text, sizeof(text), "%a %b %e %H:%M:%S %Z %Y", &local);
    }
    return std::string(text) + "\n";
}

}  // namespace

Task::Task(const IpV4Address& address, const std::string& taskName)
    : Thread(taskName.c_str()),
      address_(address),
      taskName_(taskName),
      workDirectory_(bxr::SystemRoot::resolve(kWorkFolder + taskName)),
      log_(takeLog(taskName))
{
    log_->setEnabldLoggingToStdOut(false);
    prepareWorkDirectory();
    appendLogLine("Firmware update started at ", true);
}

Task::~Task()
{
    appendLogLine("Firmware update finshed at ", false);
    releaseLog(taskName_, log_);
}

void Task::prepareWorkDirectory()
{
    // Missing parents too (a fresh sandbox has no /mnt/temp).
    for (std::string::size_type at = workDirectory_.find('/', 1); at != std::string::npos;
         at = workDirectory_.find('/', at + 1)) {
        ::mkdir(workDirectory_.substr(0, at).c_str(), kDirectoryMode);
    }
    ::mkdir(workDirectory_.c_str(), kDirectoryMode);
    // Emptied without a shell and without following a link: a link in place
    // of the directory is left alone, links inside it go, not their targets.
    struct stat status;
    if (::lstat(workDirectory_.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator entry(workDirectory_, error), end;
         !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        std::filesystem::remove_all(entry->path(), ignored);
    }
}

void Task::appendLogLine(const char* text, bool truncate)
{
    const std::string path = workDirectory_ + "/log";
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    const int fd = ::open(path.c_str(), flags, kLogFileMode);
    if (fd < 0) {
        return;
    }
    // One write: a second task of the same name may append meanwhile.
    const std::string line = text + dateLine();
    ssize_t written;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    ::close(fd);
}

void Task::cancelTask()
{
    LockGuard guard(mutex_);
    for (const std::shared_ptr<Step>& step : steps_) {
        step->setCancel();
    }
}

int Task::start()
{
    started_ = true;
    const int result = Thread::start();
    // No step ran: the task must not count as a success.
    if (result != 0) {
        exitStatus_ = Failed;
    }
    return result;
}

uint8_t Task::getNumberOfSteps() const
{
    LockGuard guard(mutex_);
    return static_cast<uint8_t>(steps_.size());
}

uint8_t Task::getNumberOfCurrentStep() const
{
    return static_cast<uint8_t>(nextStep_.load());
}

void Task::main()
{
    RunState state = RunState::TakeNextStep;
    while (state != RunState::End) {
        state = runOnce(state);
        pause(kStatePauseMs);
    }
}

Task::RunState Task::runOnce(RunState state)
{
    switch (state) {
        case RunState::TakeNextStep: {
            // Steps are only added before the start: the list no longer changes.
            const std::size_t next = nextStep_.load();
            if (next >= steps_.size()) {
                return RunState::AllDone;
            }
            currentStep_ = steps_[next];
            nextStep_ = next + 1;
            nextStep(currentStep_, shared_from_this());
            return RunState::RunStep;
        }
        case RunState::RunStep: {
            const unsigned int code = currentStep_->main().getLastError();
            stepFinished(currentStep_, shared_from_this());
            if (code == Step::kSuccess) {
                return RunState::TakeNextStep;
            }
            return code == Step::kCanceled ? RunState::WasCanceled : RunState::HasFailed;
        }
        case RunState::HasFailed:
            exitStatus_ = Failed;
            return RunState::End;
        case RunState::AllDone:
            exitStatus_ = Success;
            return RunState::End;
        case RunState::WasCanceled:
            exitStatus_ = Canceled;
            return RunState::End;
        case RunState::End:
            break;
    }
    return RunState::End;
}

void Task::pause(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
