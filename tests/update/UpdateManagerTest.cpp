// The update manager over tasks of small test steps: one task per board,
// start in address order after the reset pin, reaping and its events, the
// loop's stop and restart, cancelling, and a failed thread start.
#include "update/UpdateManager.h"

#include "TestPackage.h"
#include "boards/BoardDescriptor.h"
#include "runtime/SystemRoot.h"
#include "support/RecordingGpioBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace updatemanagertest {

// Lower than kIb2, which the start order test depends on.
const IpV4Address kIb1("172.16.16.0");
const IpV4Address kIb2("172.16.16.1");

// The reset lines, recorded with the order in which tasks begin.
class Journal
{
public:
    // Called from the test, the manager's thread and the tasks' own threads, so the order of the
    // lines is the order in which the callers got the lock.
    void note(const std::string& line)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.push_back(line);
    }
    // Returns a copy so that a caller can search it without holding the lock while other threads
    // go on adding lines.
    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Puts pin writes into the same journal as the task events, so one list shows their relative
// order. The override does not call the base class, so these writes appear in the journal only.
class JournalBus : public RecordingGpioBus
{
public:
    explicit JournalBus(Journal& journal) : journal_(journal) {}
    ErrorCode setStatePin(uint8_t pin, bool level) override
    {
        journal_.note("pin " + std::to_string(pin) + (level ? " high" : " low"));
        return ErrorCode(0);
    }

private:
    Journal& journal_;
};

// Notes its start, then waits until released (or cancelled) and answers
// its code.
class GateStep : public Step
{
public:
    // One gate serves all steps of a test. It is never closed again, so steps that begin after
    // release() pass straight through.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        void release()
        {
            std::lock_guard<std::mutex> guard(mutex);
            open = true;
            changed.notify_all();
        }
    };

    GateStep(Log* log, const char* workDirectory, const IpV4Address& address, Journal* journal,
             Gate* gate, unsigned int code)
        : Step(log, workDirectory, address, "/pkg", "/pkg/boards", "/pkg/version.xml"),
          journal_(journal),
          gate_(gate),
          code_(code)
    {}

    ErrorCode main() override
    {
        // Written with the address before any waiting, so a test can tell that the step itself is
        // running. JournalTask notes the task's name instead, which keeps the two kinds of "start"
        // line apart.
        journal_->note("start " + address_.getAsString());
        std::unique_lock<std::mutex> lock(gate_->mutex);
        while (!gate_->open && !isCanceled()) {
            // Cancelling a task does not notify this condition variable, so the wait is limited to
            // 5 ms and the flag is looked at again. The mutex is free during the wait, which lets
            // several steps wait at the same gate and lets release() get in.
            gate_->changed.wait_for(lock, std::chrono::milliseconds(5));
        }
        // Looks at the cancel again after the loop, so a cancelled step answers kCanceled even if
        // the gate was opened as well.
        return ErrorCode(isCanceled() ? kCanceled : code_);
    }
    const char* getName() const override { return "GateStep"; }

private:
    Journal* journal_;
    Gate* gate_;
    unsigned int code_;
};

// Notes when the manager starts it.
class JournalTask : public Task
{
public:
    JournalTask(const IpV4Address& address, const std::string& name, Journal* journal)
        : Task(address, name), journal_(journal)
    {}
    // The note comes before the thread exists, so this line is certain to precede the "start
    // <address>" line of the task's first step.
    int start() override
    {
        journal_->note("start " + getTaskName());
        return Task::start();
    }

protected:
    // The run loop's pauses would only slow the cycles down.
    void pause(uint32_t) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

private:
    Journal* journal_;
};

// A task whose thread can never be created.
class UnstartableTask : public Task
{
public:
    using Task::Task;
    // A nonzero answer means that no thread was created; EAGAIN is what pthread_create() returns
    // when resources are short.
    int start() override { return EAGAIN; }
};

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One taskFinished event as seen by the fixture. inQueue is asked for inside the event, so it
// tells whether the board was still registered at that moment.
struct Finished
{
    std::string name;
    Task::ExitStatus status;
    bool inQueue;
};

class UpdateManagerTest : public ::testing::Test
{
protected:
    UpdateManagerTest()
    {
        manager_.taskAdded.addDelegate<UpdateManagerTest, &UpdateManagerTest::onAdded>(this);
        manager_.taskFinished.addDelegate<UpdateManagerTest, &UpdateManagerTest::onFinished>(this);
    }
    // The order matters. The gate opens first so that waiting steps can end, then the manager's
    // loop gets time to finish. The handlers come off before the members go, because finished_,
    // its mutex and the hook are declared after manager_ and are therefore destroyed before it.
    ~UpdateManagerTest() override
    {
        gate_.release();
        waitUntil([this] { return !manager_.isRunning(); });
        manager_.taskFinished.removeDelegate<UpdateManagerTest, &UpdateManagerTest::onFinished>(
            this);
        manager_.taskAdded.removeDelegate<UpdateManagerTest, &UpdateManagerTest::onAdded>(this);
    }

    // The step is given the same address as its task, so both journal lines can be matched to one
    // board. All steps share gate_ and wait there until a test releases it or cancels them.
    std::shared_ptr<Task> makeTask(const IpV4Address& address, const std::string& name,
                                   unsigned int code = Step::kSuccess)
    {
        auto task = std::make_shared<JournalTask>(address, name, &journal_);
        EXPECT_FALSE(task->addStep<GateStep>(address, &journal_, &gate_, code).hasError());
        return task;
    }

    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    void onAdded(std::shared_ptr<Task const> task)
    {
        // Noted before the hook runs, so a task that the hook adds appears after the one that
        // triggered it.
        journal_.note("added " + task->getTaskName());
        if (onAddedHook_) {
            onAddedHook_(*task);
        }
    }
    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    void onFinished(std::shared_ptr<Task const> task, Task::ExitStatus status)
    {
        // Runs on the manager's thread while the test reads the list, hence the lock and the copy
        // handed out by finishedTasks().
        std::lock_guard<std::mutex> guard(finishedMutex_);
        finished_.push_back(
            {task->getTaskName(), status, manager_.isInQueue(task->getIpAddress())});
    }
    std::vector<Finished> finishedTasks()
    {
        std::lock_guard<std::mutex> guard(finishedMutex_);
        return finished_;
    }
    // Compares with "at least", as further tasks may end between two looks. It turns false only
    // when waitUntil() gives up.
    bool reaped(std::size_t count)
    {
        return waitUntil([&] { return finishedTasks().size() >= count; });
    }

    TestPackage package_;
    // The order of these members is needed: the steps use the journal and the gate, the bus refers
    // to the journal, and the manager takes the reset pins. Destruction runs backwards, so the
    // manager goes first, while everything its tasks use still exists.
    Journal journal_;
    GateStep::Gate gate_;
    ResetPinControlManager resetPins_{
        std::make_shared<JournalBus>(journal_),
        std::vector<BoardDescriptor>(zarnBoards, zarnBoards + kZarnBoardCount)};
    UpdateManager manager_{resetPins_, nullptr, nullptr, package_.folder().c_str(), nullptr};
    std::function<void(const Task&)> onAddedHook_;
    std::mutex finishedMutex_;
    std::vector<Finished> finished_;
};

TEST_F(UpdateManagerTest, TasksQueuedInOnePeriodStartInAddressOrderAfterTheirResetPins)
{
    // Queued from the first one's handler, under the manager's lock: both
    // wait for the same pass.
    onAddedHook_ = [this](const Task& task) {
        // The event of the inner addTask() comes back to this same hook. Testing the name stops it
        // there, as "UpdateTaskIB1" does not match.
        if (task.getTaskName() == "UpdateTaskIB2") {
            EXPECT_TRUE(manager_.addTask(kIb1, makeTask(kIb1, "UpdateTaskIB1")));
        }
    };
    // The higher address is offered first, so the expected start order cannot come from the order
    // of queueing.
    ASSERT_TRUE(manager_.addTask(kIb2, makeTask(kIb2, "UpdateTaskIB2")));
    gate_.release();
    ASSERT_TRUE(reaped(2));
    // The steps run on their tasks' own threads: each begins after its task
    // was started, but may do so before the next task is.
    const std::vector<std::string> lines = journal_.lines();
    std::vector<std::string> managerLines;
    // Keeps the lines that do not begin with "start 172.", as rfind() with position 0 matches only
    // at the very beginning. The steps' own lines may fall anywhere between the manager's and
    // would make an exact comparison unstable.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(managerLines),
                 [](const std::string& line) { return line.rfind("start 172.", 0) != 0; });
    // Both pins are set low before either task starts; it is not pin, start, pin, start.
    EXPECT_EQ(managerLines, (std::vector<std::string>{
                                "added UpdateTaskIB2", "added UpdateTaskIB1", "pin 5 low",
                                "pin 10 low", "start UpdateTaskIB1", "start UpdateTaskIB2"}));
    // Gives the position of a line, or lines.size() if it is not there.
    const auto at = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("start UpdateTaskIB1"), at("start 172.16.16.0"));
    EXPECT_LT(at("start UpdateTaskIB2"), at("start 172.16.16.1"));
    // A missing line would get the position lines.size() and still pass the "comes later"
    // comparison above, so its presence is checked separately.
    EXPECT_LT(at("start 172.16.16.1"), static_cast<std::ptrdiff_t>(lines.size()));
}

TEST_F(UpdateManagerTest, OneTaskPerBoardWhateverItsKind)
{
    // The gate is still closed, so this task stays registered while the other requests for the
    // board are made.
    ASSERT_TRUE(manager_.addTask(kIb1, makeTask(kIb1, "ReviveTaskIB1")));
    EXPECT_FALSE(manager_.addTask(kIb1, makeTask(kIb1, "UpdateTaskIB1")));
    EXPECT_FALSE(manager_.addReviveFromDeadTask(kIb1, "IB1"));
    EXPECT_TRUE(manager_.isInQueue(kIb1));
    EXPECT_FALSE(manager_.isInQueue(kIb2));
    gate_.release();
    ASSERT_TRUE(reaped(1));
    // The finished event is raised while the board is still registered, so having seen it does not
    // yet mean that the board is free.
    ASSERT_TRUE(waitUntil([this] { return !manager_.isInQueue(kIb1); }));
    const std::vector<Finished> ends = finishedTasks();
    // The two refused requests left no task behind that could end and raise an event of its own.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].name, "ReviveTaskIB1");
    EXPECT_EQ(ends[0].status, Task::Success);
}

TEST_F(UpdateManagerTest, ASecondBuilderCallForTheBoardBuildsNothing)
{
    ASSERT_TRUE(manager_.addUpdateTask(kIb1, "IB1", false, false));
    const std::string log =
        bxr::SystemRoot::resolve(std::string(Task::kWorkFolder) + "UpdateTaskIB1") + "/log";
    // Constructing a task clears its directory and begins the log with a start line, so the
    // content at this point serves as the reference for "nothing was built".
    const std::string before = readFile(log);
    ASSERT_FALSE(before.empty());
    // The flags differ from the first call, which shows that the board alone decides the refusal.
    EXPECT_FALSE(manager_.addUpdateTask(kIb1, "IB1", true, true));
    EXPECT_FALSE(manager_.addReviveFromFwp2ModeTask(kIb1, "IB1"));
    EXPECT_EQ(readFile(log), before);
    EXPECT_EQ(journal_.lines().front(), "added UpdateTaskIB1");
    // No board answers here: the task is cancelled and reaped.
    EXPECT_TRUE(manager_.cancelTask(kIb1));
    ASSERT_TRUE(reaped(1));
    EXPECT_EQ(finishedTasks()[0].name, "UpdateTaskIB1");
    // Either the cancel or the missing board may end the task first, so only success is ruled out.
    EXPECT_NE(finishedTasks()[0].status, Task::Success);
}

TEST_F(UpdateManagerTest, EveryExitStatusIsReportedOnceWhileTheTaskIsStillRegistered)
{
    // One task for each possible ending. The closed gate holds the steps that have begun, so none
    // can finish before the cancel below is made.
    ASSERT_TRUE(manager_.addTask(kIb1, makeTask(kIb1, "UpdateTaskIB1", Step::kFailed)));
    ASSERT_TRUE(manager_.addTask(kIb2, makeTask(kIb2, "UpdateTaskIB2")));
    const IpV4Address ib3("172.16.16.2");
    ASSERT_TRUE(manager_.addTask(ib3, makeTask(ib3, "UpdateTaskIB3")));
    // Cancelled while still queued or just started: it still runs and ends
    // as cancelled.
    EXPECT_TRUE(manager_.cancelTask(ib3));
    // No task was queued for this address, so there is nothing to cancel and the answer is false.
    EXPECT_FALSE(manager_.cancelTask(IpV4Address("172.16.16.3")));
    gate_.release();
    ASSERT_TRUE(reaped(3));
    // Once the loop has ended no task is registered any longer, which makes the isInQueue() checks
    // at the end reliable.
    ASSERT_TRUE(waitUntil([this] { return !manager_.isRunning(); }));
    std::vector<Finished> ends = finishedTasks();
    ASSERT_EQ(ends.size(), 3u);
    // The tasks run on separate threads and may end in any order. Sorting by name puts IB1, IB2
    // and IB3 at the indexes 0, 1 and 2.
    std::sort(ends.begin(), ends.end(),
              [](const Finished& a, const Finished& b) { return a.name < b.name; });
    EXPECT_EQ(ends[0].status, Task::Failed);
    EXPECT_EQ(ends[1].status, Task::Success);
    EXPECT_EQ(ends[2].status, Task::Canceled);
    for (const Finished& end : ends) {
        EXPECT_TRUE(end.inQueue) << end.name;
    }
    for (const IpV4Address& address : {kIb1, kIb2, ib3}) {
        EXPECT_FALSE(manager_.isInQueue(address));
    }
}

TEST_F(UpdateManagerTest, ATaskWhoseThreadCannotStartEndsFailed)
{
    // No step is added, as the thread that would run it never exists. The manager must still
    // report and remove the task, or the board would stay occupied.
    ASSERT_TRUE(manager_.addTask(kIb1, std::make_shared<UnstartableTask>(kIb1, "UpdateTaskIB1")));
    ASSERT_TRUE(reaped(1));
    EXPECT_EQ(finishedTasks()[0].status, Task::Failed);
    ASSERT_TRUE(waitUntil([this] { return !manager_.isInQueue(kIb1); }));
}

TEST_F(UpdateManagerTest, TheLoopEndsWithTheLastTaskAndRestartsForTheNext)
{
    EXPECT_FALSE(manager_.isRunning());
    // Opened before the first round, so every step passes at once and the tasks are as short as
    // possible, which brings the loop to its end often.
    gate_.release();
    // Each task is offered at a random moment of the previous loop's end;
    // every one must start and be reaped, none stays registered.
    for (unsigned int round = 0; round < 40; ++round) {
        // Alternates the boards, so a new task usually meets the other board's task still ending
        // rather than its own predecessor.
        const IpV4Address address = round % 2 == 0 ? kIb1 : kIb2;
        // addTask() refuses while the board's earlier task is registered, so the offer is
        // repeated, each time with a newly built task.
        ASSERT_TRUE(waitUntil([&] { return manager_.addTask(address, makeTask(address, "T")); }))
            << round;
        // Rounds 0, 3, 6 and so on let the loop stop completely, so the next task has to start it
        // afresh. The other rounds go on at once and may meet the loop just as it is ending.
        if (round % 3 == 0) {
            ASSERT_TRUE(waitUntil([this] { return !manager_.isRunning(); })) << round;
        }
    }
    // One event for each accepted task: fewer than 40 would mean that a task was taken in but
    // never started or reaped.
    ASSERT_TRUE(reaped(40));
    ASSERT_TRUE(waitUntil([this] { return !manager_.isRunning(); }));
    EXPECT_FALSE(manager_.isInQueue(kIb1));
    EXPECT_FALSE(manager_.isInQueue(kIb2));
}

// A board machine queues under its own lock (machine, then manager); the
// task end reaches the machine from the manager's thread. Neither may wait
// for the other.
TEST_F(UpdateManagerTest, TaskEndsAndRequestsUnderABoardLockDoNotDeadlock)
{
    std::mutex boardLock;
    std::atomic<int> events{0};
    // Stands in for the board machine: it takes the board's lock inside the task end event, on the
    // manager's thread.
    struct EndHandler
    {
        std::mutex* lock;
        std::atomic<int>* events;
        // NOLINTNEXTLINE(performance-unnecessary-value-param)
        void onFinished(std::shared_ptr<Task const>, Task::ExitStatus)
        {
            std::lock_guard<std::mutex> guard(*lock);
            ++*events;
        }
    } handler{&boardLock, &events};
    // Added next to the fixture's own handler, so both see the same events and their counts can be
    // compared at the end.
    manager_.taskFinished.addDelegate<EndHandler, &EndHandler::onFinished>(&handler);
    gate_.release();
    std::atomic<bool> done{false};
    // Takes the board's lock first and then enters the manager, the opposite direction to the
    // event. If the manager raised the event while holding its own lock, each thread could end up
    // holding the lock the other needs.
    std::thread requester([&] {
        for (unsigned int i = 0; i < 200 && !done; ++i) {
            std::lock_guard<std::mutex> guard(boardLock);
            // Only the locking is under test: either answer is right here.
            (void)manager_.addTask(kIb1, makeTask(kIb1, "T"));
            manager_.isInQueue(kIb1);
            (void)manager_.cancelTask(kIb2);
        }
    });
    // Each offer for kIb2 is accepted only after the previous task there was reaped, so task ends
    // keep coming while the requester is busy. A deadlock would show as an offer that is never
    // accepted.
    for (unsigned int i = 0; i < 20; ++i) {
        ASSERT_TRUE(waitUntil([&] { return manager_.addTask(kIb2, makeTask(kIb2, "U")); }));
    }
    done = true;
    requester.join();
    // The handler and the lock and counter it points to are local, so no further event may arrive
    // once they are gone. The loop has to end before the delegate is removed.
    ASSERT_TRUE(waitUntil([this] { return !manager_.isRunning(); }));
    manager_.taskFinished.removeDelegate<EndHandler, &EndHandler::onFinished>(&handler);
    EXPECT_EQ(static_cast<std::size_t>(events.load()), finishedTasks().size());
}

TEST_F(UpdateManagerTest, AManagerDestroyedMidTaskCancelsAndAwaitsIt)
{
    // A second manager, so that it can be destroyed within the test. No handlers are attached to
    // it, and its task is followed through the journal and the pointer kept here.
    auto other = std::make_unique<UpdateManager>(resetPins_, nullptr, nullptr,
                                                 package_.folder().c_str(), nullptr);
    std::shared_ptr<Task> task = makeTask(kIb1, "UpdateTaskIB1");
    ASSERT_TRUE(other->addTask(kIb1, task));
    // Waits for the step's own line, not just the task's, so the step is certainly inside main()
    // and held by the closed gate when the manager goes.
    ASSERT_TRUE(waitUntil([this] {
        const std::vector<std::string> lines = journal_.lines();
        return std::find(lines.begin(), lines.end(), "start 172.16.16.0") != lines.end();
    }));
    // The gate is never released here, so a cancel is the only way for the step to end. The checks
    // follow directly without waiting, because the destructor has to return after the task's end.
    other.reset();
    EXPECT_FALSE(task->isRunning());
    EXPECT_EQ(task->getExitStatus(), Task::Canceled);
}

TEST_F(UpdateManagerTest, TheSupportedVersionIsReadAgainOnEveryCall)
{
    // Replaces the whole version file; only the major number differs between calls.
    const auto write = [this](int major) {
        package_.writeVersion("<packageVersion><version><major>" + std::to_string(major) +
                              "</major><minor>5</minor><hotfix>1</hotfix><rc>0</rc></version>"
                              "</packageVersion>");
    };
    write(2);
    EXPECT_EQ(manager_.getSupportedVersion().getMajorVersion(), 2);
    // The file changes between two calls on the same manager, so a value remembered from the first
    // call would still answer 2.
    write(3);
    EXPECT_EQ(manager_.getSupportedVersion().getMajorVersion(), 3);
}

}  // namespace updatemanagertest
