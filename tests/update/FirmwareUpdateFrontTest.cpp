// The update front as the boards see it (FirmwareUpdateManager) and the
// totals node /SYS/UPDATE (FirmwareUpdateViewManager): its own copy of the
// slot table, the supported version, every task end turned into the
// board's event, and the counts over boards of the simulated frame. The
// boards' requests are queued as tasks of gated steps, so that the test
// decides when and how each step ends.
#include "update/FirmwareUpdateManager.h"
#include "update/FirmwareUpdateViewManager.h"

#include "TestPackage.h"
#include "boards/BoardFrame.h"
#include "boards/BoardManager.h"
#include "sim/DemoPackage.h"
#include "support/RecordingGpioBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace update_front_test {

using board_frame::BoardFrame;

// The verdicts of the steps, handed out one by one in the order given.
class Gate
{
public:
    void release(unsigned int code)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        verdicts_.push_back(code);
        changed_.notify_all();
    }
    // The next verdict; kCanceled as soon as the step is cancelled.
    unsigned int take(const Step& step)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (verdicts_.empty() && !step.isCanceled()) {
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
        if (step.isCanceled()) {
            return Step::kCanceled;
        }
        const unsigned int code = verdicts_.front();
        verdicts_.pop_front();
        return code;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<unsigned int> verdicts_;
};

// Ends as the test says. A board it let through is let out of reset, as
// the real steps leave it (the manager held it in reset before the start).
class GatedStep : public Step
{
public:
    GatedStep(Log* log, const char* workDirectory, const IpV4Address& address, Gate* gate,
              std::shared_ptr<GpioBus> bus, int resetPin)
        : Step(log, workDirectory, address, "/pkg", "/pkg/boards", "/pkg/version.xml"),
          gate_(gate),
          bus_(std::move(bus)),
          resetPin_(resetPin)
    {}

    ErrorCode main() override
    {
        const unsigned int code = gate_->take(*this);
        if (code == kSuccess && bus_ != nullptr && resetPin_ >= 0) {
            static_cast<void>(bus_->setStatePin(static_cast<uint8_t>(resetPin_), true));
        }
        return ErrorCode(code);
    }
    const char* getName() const override { return "GatedStep"; }

private:
    Gate* gate_;
    std::shared_ptr<GpioBus> bus_;
    int resetPin_;
};

// Without the run loop's pauses between states.
class QuickTask : public Task
{
public:
    using Task::Task;

protected:
    // The run loop's pauses pace the device's board; here they would only
    // slow the test down.
    void pause(uint32_t) override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
};

int resetPinOf(const IpV4Address& address)
{
    for (const BoardDescriptor& row : zarnBoards) {
        if (IpV4Address(row.ip) == address) {
            return row.pin;
        }
    }
    return -1;
}

std::shared_ptr<Task> gatedTask(const IpV4Address& address, const std::string& name,
                                unsigned int steps, Gate& gate, const std::shared_ptr<GpioBus>& bus)
{
    auto task = std::make_shared<QuickTask>(address, name);
    for (unsigned int i = 0; i < steps; ++i) {
        EXPECT_FALSE(task->addStep<GatedStep>(address, &gate, bus, resetPinOf(address)).hasError());
    }
    return task;
}

// The task ends in the order the update manager reports them; read after
// the front's own handler, which was subscribed first.
class EndRecorder
{
public:
    explicit EndRecorder(FirmwareUpdateManager& front) : front_(front)
    {
        front_.getEventOnTaskFinished().addDelegate<EndRecorder, &EndRecorder::onFinished>(this);
    }
    ~EndRecorder()
    {
        front_.getEventOnTaskFinished().removeDelegate<EndRecorder, &EndRecorder::onFinished>(this);
    }
    EndRecorder(const EndRecorder&) = delete;
    EndRecorder& operator=(const EndRecorder&) = delete;

    // NOLINTNEXTLINE(performance-unnecessary-value-param)
    void onFinished(std::shared_ptr<Task const> task, Task::ExitStatus status)
    {
        const std::string seen = sample ? " " + sample() : "";
        std::lock_guard<std::mutex> guard(mutex_);
        ends_.push_back(task->getTaskName() + " " + std::to_string(status) + seen);
    }
    // What else to note with each end, on the update manager's thread.
    std::function<std::string()> sample;
    std::vector<std::string> ends()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return ends_;
    }
    bool waitForEnds(std::size_t count)
    {
        return waitUntil([&] { return ends().size() >= count; });
    }

private:
    FirmwareUpdateManager& front_;
    std::mutex mutex_;
    std::vector<std::string> ends_;
};

// The expander's reset lines as the update manager drives them, from its
// thread.
class LockedBus : public RecordingGpioBus
{
public:
    ErrorCode setStatePin(uint8_t pin, bool level) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        lowered_.push_back(std::to_string(pin) + (level ? " high" : " low"));
        return ErrorCode(0);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return lowered_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lowered_;
};

// The front alone, over a table of the test's own and a package folder.
class FirmwareUpdateManagerTest : public ::testing::Test
{
protected:
    ~FirmwareUpdateManagerTest() override
    {
        // A task end looks its board up in the board manager, which that
        // makes; the next test starts without it.
        BoardManager::destroyInstance();
    }

    TestPackage package_;
    std::shared_ptr<LockedBus> bus_ = std::make_shared<LockedBus>();
    Gate gate_;
};

TEST_F(FirmwareUpdateManagerTest, TheSlotTableIsCopiedBeforeAnyRewrite)
{
    // IB1 and IB2 in a table of the caller's, of which only the first row
    // is handed over.
    BoardDescriptor rows[2] = {zarnBoards[0], zarnBoards[1]};
    FirmwareUpdateManager front(rows, 1, bus_, nullptr, nullptr, package_.folder().c_str(),
                                nullptr);
    // The caller then moves its board, as board emulation does.
    rows[0].ip = "172.16.16.100";
    rows[0].pin = 3;
    EndRecorder recorder(front);

    UpdateManager& manager = front.getUpdateManager();
    std::size_t ended = 0;
    for (const char* address : {"172.16.16.100", "172.16.16.1", "172.16.16.0"}) {
        gate_.release(Step::kSuccess);
        ASSERT_TRUE(manager.addTask(IpV4Address(address),
                                    gatedTask(IpV4Address(address), "T", 1, gate_, nullptr)));
        ASSERT_TRUE(recorder.waitForEnds(++ended));
        ASSERT_TRUE(waitUntil([&] { return !manager.isInQueue(IpV4Address(address)); }));
    }
    // Only the table's own IB1 had its reset line lowered before its task:
    // no line for the moved address, none for the row not handed over.
    EXPECT_EQ(bus_->lines(),
              (std::vector<std::string>{std::to_string(zarnBoards[0].pin) + " low"}));
}

struct VersionCase
{
    const char* name;
    const char* version;  // the four numbers' elements; null: no version file
    const char* supported;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class SupportedVersionTest : public FirmwareUpdateManagerTest,
                             public ::testing::WithParamInterface<VersionCase>
{
};

TEST_P(SupportedVersionTest, IsThePackageVersionWithEightBitsAPart)
{
    const VersionCase& c = GetParam();
    if (c.version != nullptr) {
        package_.writeVersion(std::string("<packageVersion><version>") + c.version +
                              "</version></packageVersion>");
    }
    FirmwareUpdateManager front(zarnBoards, kZarnBoardCount, bus_, nullptr, nullptr,
                                package_.folder().c_str(), nullptr);
    EXPECT_EQ(front.getSupportedVersion().getVersionAsFormattedString(), c.supported);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, SupportedVersionTest,
    ::testing::Values(
        VersionCase{"Release", "<major>2</major><minor>5</minor><hotfix>1</hotfix><rc>0</rc>",
                    "v2.5.1b0"},
        VersionCase{"Widest",
                    "<major>255</major><minor>255</minor><hotfix>255</hotfix><rc>255</rc>",
                    "v255.255.255b255"},
        // A part above 255 is no version: the file is not read, and the
        // zero version (nightly) pushes no board to an update.
        VersionCase{"AboveEightBits",
                    "<major>300</major><minor>5</minor><hotfix>511</hotfix><rc>256</rc>",
                    "v0.0.0b0"},
        VersionCase{"NotANumber", "<major>x</major><minor>-1</minor><hotfix>0</hotfix><rc>1</rc>",
                    "v0.0.0b0"},
        VersionCase{"NoVersionFile", nullptr, "v0.0.0b0"}),
    [](const ::testing::TestParamInfo<VersionCase>& versionCase) {
        return versionCase.param.name;
    });

// What the composition root installs, with the boards' requests queued as
// gated tasks on the real front's update manager.
class GatedServices : public BoardServicesInterface
{
public:
    class Front : public FirmwareUpdateManagerInterface
    {
    public:
        Front(GatedServices& owner, std::unique_ptr<FirmwareUpdateManager> real,
              std::shared_ptr<GpioBus> bus)
            : owner_(owner), real_(std::move(real)), bus_(std::move(bus))
        {}
        // The gated steps read no package.
        bool isPackageReadableFor(const Board*) override { return true; }
        bool addBoardToUpdate(Board* board, bool, bool) override
        {
            return queue(board, "UpdateTask", 2);
        }
        bool addBoardToReviveFromFwp2(Board* board) override
        {
            return queue(board, "ReviveTask", 1);
        }
        bool addBoardToReviveFromDead(Board* board) override
        {
            return queue(board, "ReviveTask", 1);
        }
        bool removeBoardFromUpdate(Board* board) override
        {
            return real_->removeBoardFromUpdate(board);
        }
        bool isBoardUnderUpdate(const Board* board) override
        {
            return real_->isBoardUnderUpdate(board);
        }
        ZarnVersion getSupportedVersion() override { return real_->getSupportedVersion(); }
        FirmwareUpdateManager& real() { return *real_; }

    private:
        bool queue(Board* board, const std::string& kind, unsigned int steps)
        {
            const IpV4Address& address = board->getIpV4Address();
            return real_->getUpdateManager().addTask(
                address, gatedTask(address, kind + board->getId(), steps, owner_.gate, bus_));
        }

        GatedServices& owner_;
        std::unique_ptr<FirmwareUpdateManager> real_;
        std::shared_ptr<GpioBus> bus_;
    };

    std::unique_ptr<FirmwareUpdateManagerInterface> createUpdateManager(
        const BoardDescriptor* rows, unsigned char count, std::shared_ptr<GpioBus> bus,
        std::shared_ptr<Gpio> serialBoot, std::shared_ptr<Gpio> ethernetBoot,
        const char* packageFolder, const char* namespacePath) override
    {
        if (!packageFolderPath.empty()) {
            packageFolder = packageFolderPath.c_str();
        }
        auto made =
            std::make_unique<Front>(*this,
                                    std::make_unique<FirmwareUpdateManager>(
                                        rows, count, bus, std::move(serialBoot),
                                        std::move(ethernetBoot), packageFolder, namespacePath),
                                    bus);
        front = made.get();
        return made;
    }
    std::unique_ptr<FirmwareUpdateViewManagerInterface> createUpdateViewManager(
        FirmwareUpdateManagerInterface& updateManager) override
    {
        auto made =
            std::make_unique<FirmwareUpdateViewManager>(static_cast<Front&>(updateManager).real());
        views = made.get();
        return made;
    }
    bool isInUpdaterMode(const IpV4Address& address, const char*) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return inUpdater_.count(address.getAsString()) > 0;
    }
    std::shared_ptr<Bx3Node> createIdentityEditor(const IpV4Address&, const char*) override
    {
        return nullptr;
    }

    void setInUpdater(const std::string& address, bool inUpdater)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (inUpdater) {
            inUpdater_.insert(address);
        } else {
            inUpdater_.erase(address);
        }
    }

    Gate gate;
    // The real front's package folder in place of the frame's, when set.
    std::string packageFolderPath;
    Front* front = nullptr;
    FirmwareUpdateViewManager* views = nullptr;

private:
    std::mutex mutex_;
    std::set<std::string> inUpdater_;
};

// Keeps the period each callback asked for.
class PeriodTimers : public board_frame::ManualTimerService
{
public:
    int registerTimer(CallbackInterface* callback, unsigned int periodMs) override
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            periods_[callback] = periodMs;
        }
        return ManualTimerService::registerTimer(callback, periodMs);
    }
    unsigned int periodOf(CallbackInterface* callback)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        const auto found = periods_.find(callback);
        return found != periods_.end() ? found->second : 0;
    }

private:
    std::mutex mutex_;
    std::map<CallbackInterface*, unsigned int> periods_;
};

BoardFrame::Options tableAddresses(BoardServicesInterface* services)
{
    BoardFrame::Options options = BoardFrame::withServices(services);
    // The engine and the boards agree on the table's addresses.
    options.emulation = false;
    return options;
}

// The frame with boards at the table's addresses and the real front and
// totals node over it.
class UpdateFrontFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame_.control.isReady());
        frame_.manager->setTimerService(&timers_);
        ASSERT_EQ(frame_.init(), 0);
        ASSERT_NE(services_.front, nullptr);
        ASSERT_NE(services_.views, nullptr);
    }
    void TearDown() override { frame_.stop(); }

    void bringUp(const std::vector<std::string>& slots)
    {
        for (const std::string& slot : slots) {
            ASSERT_EQ(frame_.seat(slot), "");
        }
        frame_.start();
        for (const std::string& slot : slots) {
            ASSERT_TRUE(frame_.waitForStatus(slot, "Operational")) << frame_.status(slot);
        }
    }
    std::string totals(const std::string& property) const
    {
        return frame_.get("/SYS/UPDATE", property);
    }
    // One tick of the timer service's, as it comes every second.
    void recount() { services_.views->tick(); }
    FirmwareUpdateManager& front() { return services_.front->real(); }

    // The frame's boards use the services and the timers up to its end.
    GatedServices services_;
    PeriodTimers timers_;
    BoardFrame frame_{tableAddresses(&services_)};
};

struct EndCase
{
    const char* name;
    // The step's verdict; kCanceled: the board's task is cancelled instead.
    unsigned int verdict;
    Task::ExitStatus status;
    // The board's state once the task is reaped and its end delivered.
    const char* stateAfterEnd;
    const char* settledState;
};

void PrintTo(const EndCase& c, std::ostream* out)
{
    *out << c.name;
}

class TaskEndTest : public UpdateFrontFrameTest, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(TaskEndTest, ReachesTheBoardAsItsEvent)
{
    const EndCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(bringUp({"IB1"}));
    Board* board = frame_.board("IB1");
    EndRecorder recorder(front());
    // The front's handler ran before the recorder's; the event it raised
    // has changed the state by then.
    recorder.sample = [this] { return frame_.status("IB1"); };
    ASSERT_TRUE(board->event_FirmwareUpgradeEthernet(false, false));
    EXPECT_EQ(frame_.status("IB1"), "FirmwareUpdate");
    // One task a board, whatever is asked.
    EXPECT_TRUE(front().isBoardUnderUpdate(board));
    EXPECT_FALSE(front().addBoardToUpdate(board, true, true));
    EXPECT_FALSE(front().addBoardToReviveFromFwp2(board));
    EXPECT_FALSE(front().addBoardToReviveFromDead(board));

    if (c.verdict == Step::kCanceled) {
        EXPECT_TRUE(front().removeBoardFromUpdate(board));
    } else {
        services_.gate.release(c.verdict);
        services_.gate.release(c.verdict);
    }
    ASSERT_TRUE(recorder.waitForEnds(1));
    EXPECT_EQ(recorder.ends(),
              (std::vector<std::string>{"UpdateTaskIB1 " + std::to_string(c.status) + " " +
                                        c.stateAfterEnd}));
    ASSERT_TRUE(waitUntil([&] { return !front().isBoardUnderUpdate(board); }));
    EXPECT_TRUE(frame_.waitForStatus("IB1", c.settledState)) << frame_.status("IB1");
    EXPECT_FALSE(front().removeBoardFromUpdate(board));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TaskEndTest,
    ::testing::Values(
        // event_updateDone: the board connects again.
        EndCase{"Success", Step::kSuccess, Task::Success, "Connecting", "Operational"},
        // event_Error.
        EndCase{"Failure", Step::kFailed, Task::Failed, "Error", "Error"},
        // Nothing: the board's own state change asked for the cancel.
        EndCase{"Cancel", Step::kCanceled, Task::Canceled, "FirmwareUpdate", "FirmwareUpdate"}),
    [](const ::testing::TestParamInfo<EndCase>& endCase) { return endCase.param.name; });

// A board's machine asks for its revive on every pass while the board is
// in its updater: a package that cannot be read for it is refused each
// time, with one line until the board's machine leaves (its cancel).
class ReviveRefusalTest : public UpdateFrontFrameTest
{
protected:
    ReviveRefusalTest() { services_.packageFolderPath = package_.folder(); }

    TestPackage package_;
};

TEST_F(ReviveRefusalTest, IsLoggedOnceUntilTheBoardLeavesAndNothingIsQueued)
{
    ASSERT_TRUE(sim::DemoPackage::write(package_.folder()));
    const std::string board = package_.boardFile(73405501);
    const std::string dead = package_.boardFile(73400000);
    package_.write(board, "<board><fileSets><update></update></fileSets></board>");
    package_.write("images/cpu_application.bin", "");
    ASSERT_NO_FATAL_FAILURE(bringUp({"IB1"}));
    Board* ib1 = frame_.board("IB1");
    const std::string refused = "Revive of IB1 refused: " + board + ": set update lists no file";
    const std::string deadRefused =
        "Revive of IB1 refused: " + dead + ": image images/cpu_application.bin is empty";
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_FALSE(front().addBoardToReviveFromFwp2(ib1));
        EXPECT_FALSE(front().addBoardToReviveFromDead(ib1));
        EXPECT_FALSE(front().isBoardUnderUpdate(ib1));
    }
    // Leaving Connecting cancels the board's updates: the next stay says
    // it again. The log keeps the order: once the second line is there,
    // every earlier one is.
    EXPECT_FALSE(front().removeBoardFromUpdate(ib1));
    EXPECT_FALSE(front().addBoardToReviveFromFwp2(ib1));
    EXPECT_TRUE(frame_.log.waitFor(refused, 2));
    EXPECT_EQ(2, frame_.log.count(refused));
    EXPECT_EQ(1, frame_.log.count(deadRefused));
    EXPECT_FALSE(front().isBoardUnderUpdate(ib1));
    EXPECT_EQ("Operational", frame_.status("IB1"));
}

TEST_F(UpdateFrontFrameTest, AnEndForAnAddressWithoutABoardIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(bringUp({"IB1"}));
    EndRecorder recorder(front());
    const IpV4Address stranger("172.16.200.1");
    services_.gate.release(Step::kFailed);
    ASSERT_TRUE(front().getUpdateManager().addTask(
        stranger, gatedTask(stranger, "T", 1, services_.gate, nullptr)));
    ASSERT_TRUE(recorder.waitForEnds(1));
    EXPECT_EQ(frame_.status("IB1"), "Operational");
}

TEST_F(UpdateFrontFrameTest, TheTotalsCountTheBoardsEverySecondAndTheStepsSinceStart)
{
    EXPECT_EQ(timers_.periodOf(services_.views), FirmwareUpdateViewManager::kTickMs);
    EXPECT_EQ(FirmwareUpdateViewManager::kTickMs, 1000u);
    // No board present.
    recount();
    EXPECT_EQ(totals("NumberOfBoards"), "0");
    EXPECT_EQ(totals("BoardsInSeatedState"), "");
    EXPECT_EQ(totals("BoardUpdateInProgress"), "false");
    EXPECT_EQ(totals("BoardUpdateStatus"), "0 / 0");

    ASSERT_NO_FATAL_FAILURE(bringUp({"IB1", "IB2"}));
    // Nothing changes between the recounts.
    EXPECT_EQ(totals("NumberOfBoards"), "0");
    recount();
    EXPECT_EQ(totals("NumberOfBoards"), "2");
    EXPECT_EQ(totals("BoardsInSeatedState"), "IB1,IB2");
    EXPECT_EQ(totals("BoardsInOperationalState"), "IB1,IB2");
    EXPECT_EQ(totals("BoardUpdateInProgress"), "false");

    // An update of two steps.
    EndRecorder recorder(front());
    ASSERT_TRUE(frame_.board("IB1")->event_FirmwareUpgradeEthernet(false, false));
    EXPECT_EQ(totals("BoardUpdateStatus"), "0/2");
    recount();
    EXPECT_EQ(totals("BoardsInUpdateState"), "IB1");
    EXPECT_EQ(totals("BoardsInOperationalState"), "IB2");
    // By state first: Operational before FirmwareUpdate.
    EXPECT_EQ(totals("BoardsInSeatedState"), "IB2,IB1");
    EXPECT_EQ(totals("BoardUpdateInProgress"), "true");
    services_.gate.release(Step::kSuccess);
    EXPECT_TRUE(waitUntil([&] { return totals("BoardUpdateStatus") == "1/2"; }))
        << totals("BoardUpdateStatus");
    services_.gate.release(Step::kSuccess);
    ASSERT_TRUE(recorder.waitForEnds(1));
    EXPECT_EQ(totals("BoardUpdateStatus"), "2/2");
    ASSERT_TRUE(frame_.waitForStatus("IB1", "Operational")) << frame_.status("IB1");
    recount();
    EXPECT_EQ(totals("BoardsInUpdateState"), "");
    EXPECT_EQ(totals("BoardUpdateInProgress"), "false");

    // IB2 restarts into its updater: a revive task of one step.
    services_.setInUpdater("172.16.16.1", true);
    ASSERT_EQ(frame_.unseat("IB2"), "");
    ASSERT_TRUE(frame_.waitForStatus("IB2", "Not present")) << frame_.status("IB2");
    ASSERT_EQ(frame_.seat("IB2"), "");
    ASSERT_TRUE(frame_.waitForStatus("IB2", "Revive")) << frame_.status("IB2");
    EXPECT_EQ(totals("BoardUpdateStatus"), "2/3");
    recount();
    EXPECT_EQ(totals("BoardsInReviveState"), "IB2");
    EXPECT_EQ(totals("BoardsInSeatedState"), "IB1,IB2");
    EXPECT_EQ(totals("BoardUpdateInProgress"), "true");
    services_.setInUpdater("172.16.16.1", false);
    services_.gate.release(Step::kSuccess);
    ASSERT_TRUE(recorder.waitForEnds(2));
    EXPECT_EQ(recorder.ends()[1], "ReviveTaskIB2 0");
    EXPECT_EQ(totals("BoardUpdateStatus"), "3/3");
    ASSERT_TRUE(frame_.waitForStatus("IB2", "Operational")) << frame_.status("IB2");

    // A failed update and one more: the counters only grow.
    ASSERT_TRUE(frame_.board("IB2")->event_FirmwareUpgradeEthernet(false, false));
    EXPECT_EQ(totals("BoardUpdateStatus"), "3/5");
    services_.gate.release(Step::kFailed);
    ASSERT_TRUE(recorder.waitForEnds(3));
    ASSERT_TRUE(frame_.waitForStatus("IB2", "Error"));
    EXPECT_EQ(totals("BoardUpdateStatus"), "4/5");
    recount();
    EXPECT_EQ(totals("BoardsInErrorState"), "IB2");
    EXPECT_EQ(totals("BoardsInOperationalState"), "IB1");
    // Operational and Error are both settled.
    EXPECT_EQ(totals("BoardUpdateInProgress"), "false");
    EXPECT_EQ(totals("NumberOfBoards"), "2");
    ASSERT_TRUE(frame_.board("IB1")->event_FirmwareUpgradeEthernet(false, false));
    EXPECT_EQ(totals("BoardUpdateStatus"), "4/7");
    services_.gate.release(Step::kSuccess);
    services_.gate.release(Step::kSuccess);
    ASSERT_TRUE(recorder.waitForEnds(4));
    EXPECT_EQ(totals("BoardUpdateStatus"), "6/7");
}

}  // namespace update_front_test
