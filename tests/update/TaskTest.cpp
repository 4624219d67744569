// A task over steps that answer fixed codes: the run loop, the exit status,
// the forwarded events, the work directory and its "log" file.
#include "update/Task.h"

#include "runtime/LogPool.h"
#include "runtime/SystemRoot.h"
#include "support/WaitUntil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Answers the code it was built with and counts its runs in a counter the test owns. That counter
// must outlive the task, since the step only holds a pointer to it.
class FixedStep : public Step
{
public:
    // The task's addStep() supplies the log and the work directory itself; a test passes just the
    // code and the counter.
    FixedStep(Log* log, const char* workDirectory, unsigned int code, std::atomic<int>* runs)
        : Step(log, workDirectory, IpV4Address("172.16.16.0"), "/pkg", "/pkg/boards",
               "/pkg/version.xml"),
          code_(code),
          runs_(runs)
    {}

    ErrorCode main() override
    {
        ++*runs_;
        statusMessage("running");
        // A cancel takes precedence over the fixed code, so a step built with 0 still answers
        // kCanceled once its task was cancelled.
        return ErrorCode(isCanceled() ? kCanceled : code_);
    }
    const char* getName() const override { return "FixedStep"; }

private:
    unsigned int code_;
    std::atomic<int>* runs_;
};

// Counts the run loop's pauses instead of sleeping them.
class CountingTask : public Task
{
public:
    using Task::Task;
    // Atomic because the run loop writes them on the task's thread while the test reads them from
    // its own.
    std::atomic<int> pauses{0};
    std::atomic<uint32_t> lastPause{0};

protected:
    void pause(uint32_t milliseconds) override
    {
        lastPause = milliseconds;
        ++pauses;
    }
};

// The task's events pass their pointers by value: the delegates must match.
class Recorder
{
public:
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    void onNext(std::shared_ptr<Step const>, std::shared_ptr<Task const>) { ++next; }
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    void onFinished(std::shared_ptr<Step const>, std::shared_ptr<Task const>) { ++finished; }
    // Neither the list nor the counters are locked. The events arrive during the run, so a test
    // reads them only after runToEnd().
    void onStatus(const std::string& text) { statuses.push_back(text); }
    int next = 0;
    int finished = 0;
    std::vector<std::string> statuses;
};

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// expected content fails rather than throws.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// "Firmware update started at Wed Dec 16 02:18:57 UTC 2026\n", as date(1).
const std::string kDate = R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\d \d\d:\d\d:\d\d \S+ \d{4}\n)";

class TaskTest : public ::testing::Test
{
protected:
    // The name selects both the work directory and the log, and constructing a task empties that
    // directory. Tasks must not outlive the fixture, because their events point at recorder_.
    std::shared_ptr<CountingTask> makeTask(const std::string& name = "UpdateTaskIB1")
    {
        auto task = std::make_shared<CountingTask>(IpV4Address("172.16.16.0"), name);
        task->nextStep.addDelegate<Recorder, &Recorder::onNext>(&recorder_);
        task->stepFinished.addDelegate<Recorder, &Recorder::onFinished>(&recorder_);
        task->statusMessage.addDelegate<Recorder, &Recorder::onStatus>(&recorder_);
        return task;
    }

    // Waits for the run to end by itself before calling stop(), so stop() cannot cut a run short.
    // The ASSERT macros need a function returning void, and a failure here leaves only this
    // helper, not the calling test.
    static void runToEnd(Task& task)
    {
        ASSERT_EQ(task.start(), 0);
        ASSERT_TRUE(waitUntil([&] { return !task.isRunning(); }));
        task.stop();
    }

    Recorder recorder_;
    std::atomic<int> runs_{0};
};

TEST_F(TaskTest, WithoutStepsItSucceedsAfterTwoPauses)
{
    auto task = makeTask();
    runToEnd(*task);
    EXPECT_EQ(task->getExitStatus(), Task::Success);
    // The run loop pauses even when there is nothing to do, here twice with 300 as the last length
    // asked for.
    EXPECT_EQ(task->pauses.load(), 2);
    EXPECT_EQ(task->lastPause.load(), 300u);
}

TEST_F(TaskTest, TheFirstFailingStepEndsTheTask)
{
    auto task = makeTask();
    ASSERT_EQ(task->addStep<FixedStep>(1u, &runs_).getLastError(), 0u);
    ASSERT_EQ(task->addStep<FixedStep>(0u, &runs_).getLastError(), 0u);
    // 0 stands for "no step begun". After the run the number is 1 although two steps were added,
    // because the second was never reached.
    EXPECT_EQ(task->getNumberOfCurrentStep(), 0);

    runToEnd(*task);

    EXPECT_EQ(task->getExitStatus(), Task::Failed);
    EXPECT_EQ(runs_.load(), 1);
    EXPECT_EQ(recorder_.next, 1);
    EXPECT_EQ(recorder_.finished, 1);
    EXPECT_EQ(task->getNumberOfSteps(), 2);
    EXPECT_EQ(task->getNumberOfCurrentStep(), 1);
    // The step's text reached the task's own event.
    EXPECT_EQ(recorder_.statuses, std::vector<std::string>{"running"});
}

TEST_F(TaskTest, ExitStatusFollowsTheStepsResults)
{
    // The expected run count shows where each task stopped. Code 2 in the first step ends as
    // Canceled after one run, while 0 followed by 5 needs both runs and ends as Failed.
    const struct
    {
        std::vector<unsigned int> codes;
        Task::ExitStatus status;
        int runs;
    } cases[] = {
        {{0, 0}, Task::Success, 2},
        {{2, 0}, Task::Canceled, 1},
        {{0, 5}, Task::Failed, 2},
    };
    for (const auto& c : cases) {
        // The counter is shared by all cases, so without this reset the second case would start
        // from the first one's 2.
        runs_ = 0;
        auto task = makeTask();
        for (unsigned int code : c.codes) {
            ASSERT_EQ(task->addStep<FixedStep>(code, &runs_).getLastError(), 0u);
        }
        runToEnd(*task);
        EXPECT_EQ(task->getExitStatus(), c.status);
        EXPECT_EQ(runs_.load(), c.runs);
    }
}

TEST_F(TaskTest, AStartedTaskTakesNoFurtherStep)
{
    auto task = makeTask();
    ASSERT_EQ(task->addStep<FixedStep>(0u, &runs_).getLastError(), 0u);
    runToEnd(*task);
    // Also once the thread has ended: a task runs once.
    EXPECT_EQ(task->addStep<FixedStep>(0u, &runs_).getLastError(), 1u);
    EXPECT_EQ(task->getNumberOfSteps(), 1);
}

TEST_F(TaskTest, ACancelBeforeTheRunReachesTheFirstStep)
{
    auto task = makeTask();
    ASSERT_EQ(task->addStep<FixedStep>(0u, &runs_).getLastError(), 0u);
    // Set before start(), so the flag has to survive the start. The step would answer 0 otherwise,
    // and the task would end as Success.
    task->cancelTask();
    runToEnd(*task);
    EXPECT_EQ(task->getExitStatus(), Task::Canceled);
}

TEST_F(TaskTest, TheLogFileHoldsTheStartAndTheFinishLine)
{
    // Kept outside the block because the file is read again after the task object is gone.
    std::string path;
    {
        auto task = makeTask();
        path = task->getWorkDirectory() + "/log";
        EXPECT_EQ(task->getWorkDirectory(),
                  bxr::SystemRoot::resolve("/mnt/temp/firmware_update/UpdateTaskIB1"));
        runToEnd(*task);
        // regex_match compares the whole file, so this also shows that the finish line is still
        // absent after the run has ended. It is added only when the task is destroyed at the end
        // of the block.
        EXPECT_TRUE(
            std::regex_match(readFile(path), std::regex("Firmware update started at " + kDate)));
    }
    EXPECT_TRUE(std::regex_match(
        readFile(path),
        std::regex("Firmware update started at " + kDate + "Firmware update finshed at " + kDate)));

    struct stat status;
    ASSERT_EQ(::stat(bxr::SystemRoot::resolve("/mnt/temp/firmware_update").c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0755u);
}

TEST_F(TaskTest, ANewTaskEmptiesItsDirectoryWithoutFollowingLinks)
{
    const std::string directory =
        bxr::SystemRoot::resolve("/mnt/temp/firmware_update/ReviveTaskIB2");
    const std::string outside = bxr::SystemRoot::resolve("/outside");
    // The leftovers are created before the task, so its constructor meets a nested file and a link
    // to a folder outside. Clearing the directory through that link would delete "keep".
    std::filesystem::create_directories(directory + "/download");
    std::filesystem::create_directories(outside);
    std::ofstream(outside + "/keep") << "kept";
    std::ofstream(directory + "/download/fwu.bin") << "old";
    std::filesystem::create_directory_symlink(outside, directory + "/link");

    // The returned pointer is dropped at once, so the directory is examined after both the
    // construction and the destruction of the task.
    makeTask("ReviveTaskIB2");

    EXPECT_EQ(readFile(outside + "/keep"), "kept");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::string>{"log"});

    // A "log" that is a link is not written through.
    std::filesystem::remove(directory + "/log");
    // Opening this path for writing the ordinary way would replace "kept" in the outside file with
    // the start line.
    std::filesystem::create_symlink(outside + "/keep", directory + "/log");
    makeTask("ReviveTaskIB2");
    EXPECT_EQ(readFile(outside + "/keep"), "kept");
}

TEST_F(TaskTest, TwoTasksOfOneNameShareTheirLogUntilTheLastIsGone)
{
    auto first = makeTask("UpdateTaskOB1");
    auto second = makeTask("UpdateTaskOB1");
    Log* shared = second->getLog();
    EXPECT_EQ(first->getLog(), shared);

    // Dropping one of the two users must not remove the log from the pool: the second task still
    // uses it, and the shared pointer logged through below must remain valid.
    first.reset();
    EXPECT_EQ(LogPool::getInstance()->findStoredLog("UpdateTaskOB1"), shared);
    shared->log(Log::Notice, "Test", 0, "%s", "still usable");

    // With the last user gone the pool no longer finds the name, so the shared pointer must not be
    // used from here on.
    second.reset();
    EXPECT_EQ(LogPool::getInstance()->findStoredLog("UpdateTaskOB1"), nullptr);
}

}  // namespace
