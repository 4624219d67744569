// The progress shown of a task: a board's UPDATE node (FirmwareUpdateView)
// and the task nodes of TaskViewManager, over tasks of two small steps run
// by the update manager; and the updater-mode probe against an emulated
// board updater.
#include "update/FirmwareUpdateView.h"
#include "update/TaskViewManager.h"
#include "update/UpdaterModeChecker.h"

#include "TestPackage.h"
#include "boards/BoardDescriptor.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/Property.h"
#include "sim/BoardUpdater.h"
#include "support/RecordingGpioBus.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace updateviewtest {

const IpV4Address kIb1("172.16.16.0");

// Runs as a step of the updater would: a state, a status, the identity,
// then waits for the test.
class ShownStep : public Step
{
public:
    // The package paths are fixed texts that main() never opens. The counter and the name are kept
    // as bare pointers, so both have to outlive the step: the counter belongs to the fixture, the
    // names are string literals.
    ShownStep(Log* log, const char* workDirectory, const IpV4Address& address,
              std::atomic<int>* released, const char* name)
        : Step(log, workDirectory, address, "/pkg", "/pkg/boards", "/pkg/version.xml"),
          released_(released),
          name_(name)
    {}

    // Sends its reports in a fixed order and then blocks. The identity goes out last, so a test
    // that has seen "PN 12345" knows that the state and the status were sent before it.
    ErrorCode main() override
    {
        stepStateChanged("Initialize");
        // 300 characters, more than the 256 the property shows, so that the cut is exercised.
        sendStatusMessage(Log::Notice, std::string(300, 'x'));
        sendDeviceInformations("PN 12345");
        // The counter holds permits, one for each step allowed to end. Taking one below keeps a
        // single permit from letting the next step through as well.
        waitUntil([this] { return released_->load() > 0; });
        --*released_;
        return ErrorCode(kSuccess);
    }
    const char* getName() const override { return name_; }

private:
    std::atomic<int>* released_;
    const char* name_;
};

std::string valueOf(Bx3Node& node, const char* property)
{
    Property* found = node.getProperty(property);
    if (found == nullptr) {
        return "<none>";
    }
    char text[512] = {};
    EXPECT_EQ(found->writeValueToString(text, sizeof text), BX3_OK);
    return text;
}

class UpdateViewTest : public ::testing::Test
{
protected:
    // Builds the task without starting it; it runs once a test hands it to the manager. Both steps
    // draw on the same permit counter. EXPECT is used since ASSERT needs a function returning
    // void.
    std::shared_ptr<Task> makeTask(const std::string& name)
    {
        auto task = std::make_shared<Task>(kIb1, name);
        EXPECT_FALSE(task->addStep<ShownStep>(kIb1, &released_, "FirstStep").hasError());
        EXPECT_FALSE(task->addStep<ShownStep>(kIb1, &released_, "SecondStep").hasError());
        return task;
    }
    // Polls, because the task runs beside the test and its reports arrive at no fixed moment. The
    // property is looked up again in each round.
    bool shows(Bx3Node& node, const char* property, const std::string& value)
    {
        return waitUntil([&] { return valueOf(node, property) == value; });
    }
    // Two permits cover whatever number of the two steps is left; with one step to go, one permit
    // simply remains. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void finish(const std::shared_ptr<Task>& task)
    {
        released_ = 2;
        ASSERT_TRUE(waitUntil([&] { return !manager_->isInQueue(task->getIpAddress()); }));
    }

    TestPackage package_;
    ResetPinControlManager resetPins_{
        std::make_shared<RecordingGpioBus>(),
        std::vector<BoardDescriptor>(zarnBoards, zarnBoards + kZarnBoardCount)};
    // Has to stay below package_ and resetPins_: members are initialised in order of declaration,
    // and this initialiser uses both.
    std::shared_ptr<UpdateManager> manager_ = std::make_shared<UpdateManager>(
        resetPins_, nullptr, nullptr, package_.folder().c_str(), nullptr);
    // Starts at 0, so FirstStep stops after its reports and the test can look at it in peace.
    std::atomic<int> released_{0};
};

// Drives one view by hand through no task, a waiting task, a running one and a finished one, and
// reads the node at each stage.
TEST_F(UpdateViewTest, ABoardViewFollowsItsTaskAndKeepsTheLastValues)
{
    auto node = std::make_shared<Bx3Node>("UPDATE");
    FirmwareUpdateView view(node);
    EXPECT_EQ(valueOf(*node, "NumberOfSteps"), "0");
    view.setTask(nullptr);
    EXPECT_EQ(valueOf(*node, "IpAddress"), "");

    auto task = makeTask("UpdateTaskIB1");
    // The address and the number of steps come from the task itself, so they show before the
    // manager has run anything.
    view.setTask(task);
    EXPECT_EQ(valueOf(*node, "IpAddress"), "172.16.16.0");
    EXPECT_EQ(valueOf(*node, "NumberOfSteps"), "2");
    ASSERT_TRUE(manager_->addTask(kIb1, task));
    ASSERT_TRUE(shows(*node, "DeviceInformations", "PN 12345"));
    EXPECT_EQ(valueOf(*node, "StepName"), "FirstStep");
    EXPECT_EQ(valueOf(*node, "StepState"), "Initialize");
    // Cut to the property's 256 characters.
    EXPECT_EQ(valueOf(*node, "StepStatusMessage"), std::string(256, 'x'));
    EXPECT_EQ(valueOf(*node, "FinishedSteps"), "0");
    // One permit ends FirstStep only; SecondStep then reports and blocks in its turn, which keeps
    // the count at 1 while the test reads it.
    released_ = 1;
    ASSERT_TRUE(shows(*node, "FinishedSteps", "1"));
    ASSERT_TRUE(shows(*node, "StepName", "SecondStep"));
    finish(task);
    // Cleared only after the task has left the queue. The checks below show that clearing detaches
    // the task but does not reset the node.
    view.clearTask();
    EXPECT_EQ(valueOf(*node, "FinishedSteps"), "2");
    EXPECT_EQ(valueOf(*node, "StepName"), "SecondStep");
}

TEST_F(UpdateViewTest, EveryTaskGetsANodeOfItsNameThatStaysAfterItsEnd)
{
    auto parent = std::make_shared<Bx3Node>("TASKS");
    // Created before the task is added, so that the manager's own report of the new task reaches
    // it.
    TaskViewManager views(manager_, parent);
    auto task = makeTask("UpdateTaskIB1");
    ASSERT_TRUE(manager_->addTask(kIb1, task));
    // Reported twice: one node, one view.
    views.onTaskAdded(task);
    std::shared_ptr<Bx3Node> node = parent->getChildNode("UpdateTaskIB1");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(valueOf(*node, "IpAddress"), "172.16.16.0");
    EXPECT_EQ(valueOf(*node, "NumberOfSteps"), "2");
    // The running step is counted from 1 here, unlike FinishedSteps of the board's view, which is
    // still 0 at this point.
    ASSERT_TRUE(shows(*node, "CurrentStep", "1/2"));
    ASSERT_TRUE(shows(*node, "DeviceInformations", "PN 12345"));
    EXPECT_EQ(valueOf(*node, "StepName"), "FirstStep");
    EXPECT_EQ(valueOf(*node, "StepState"), "Initialize");
    EXPECT_EQ(valueOf(*node, "StepStatusMessage"), std::string(256, 'x'));
    released_ = 1;
    ASSERT_TRUE(shows(*node, "CurrentStep", "2/2"));
    finish(task);
    EXPECT_NE(parent->getChildNode("UpdateTaskIB1"), nullptr);
}

// Every case its own loopback address: the cases may run at once, and the
// updater's port is fixed.
struct ProbeCase
{
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores
    // and must be unique in the list.
    const char* name;
    const char* address;
    Brennix::Fwp2Protocol::Mode mode;
    bool silent;
    bool undecodable;
    bool expected;
};

class UpdaterModeCheckerTest : public ::testing::TestWithParam<ProbeCase>
{
};

// Faults and mode are set before the updater starts, so the single query cannot meet a
// half-configured one.
TEST_P(UpdaterModeCheckerTest, OnlyAnAnswerOtherThanTheApplicationIsUpdaterMode)
{
    const ProbeCase& c = GetParam();
    sim::BoardUpdater updater("IB1", c.address, "", nullptr);
    sim::BoardUpdater::Faults faults;
    faults.silent = c.silent;
    faults.undecodable = c.undecodable;
    updater.setFaults(faults);
    updater.setMode(c.mode);
    ASSERT_TRUE(updater.start());
    EXPECT_EQ(UpdaterModeChecker(IpV4Address(c.address), nullptr).isInUpdaterMode(), c.expected);
    // One query, never repeated.
    EXPECT_EQ(updater.getReceived().size(), 1u);
    updater.stop();
}

// Silent and Undecodable run in UPDATE_MODE on purpose: a readable answer would give true there,
// so false can only come from the answer being absent or unreadable.
INSTANTIATE_TEST_SUITE_P(
    Answers, UpdaterModeCheckerTest,
    ::testing::Values(
        ProbeCase{"Application", "127.0.47.1", Brennix::Fwp2Protocol::APPLICATION_MODE, false,
                  false, false},
        ProbeCase{"Update", "127.0.47.2", Brennix::Fwp2Protocol::UPDATE_MODE, false, false, true},
        // Kept as the engine has it: the application's other modes too.
        ProbeCase{"ApplicationFactoryDefault", "127.0.47.3",
                  Brennix::Fwp2Protocol::APPLICATION_FACTORY_DEFAULT_MODE, false, false, true},
        ProbeCase{"Silent", "127.0.47.4", Brennix::Fwp2Protocol::UPDATE_MODE, true, false, false},
        ProbeCase{"Undecodable", "127.0.47.5", Brennix::Fwp2Protocol::UPDATE_MODE, false, true,
                  false}),
    [](const ::testing::TestParamInfo<ProbeCase>& probe) { return probe.param.name; });

// No updater is started on this address, whereas in the Silent case one is running and receives
// the query.
TEST(UpdaterModeCheckerNoBoardTest, ANoneAnsweringAddressIsNotUpdaterMode)
{
    EXPECT_FALSE(UpdaterModeChecker(IpV4Address("127.0.47.99"), nullptr).isInUpdaterMode());
}

}  // namespace updateviewtest
