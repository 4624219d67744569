// A synchronous command inside a request that may wait (RequestWait)
// blocks nobody: it goes out, the pass is in vain, and the next pass gets
// what the board answered, or not-exists once the deadline has come.
#include "BoardLinkFixture.h"
#include "RequestPass.h"

#include <memory>
#include <string>
#include <vector>

namespace board_link_test {
namespace {

// Each test plays one request whose body is run again pass by pass. A test holds the pending step
// itself, so it can wait for the board's answer or bring on the deadline by hand.
class MountedDeviceWaitTest : public BoardLinkTest
{
protected:
    // One pass of the request: the command as its sender is answered.
    std::unique_ptr<BoardCommand> pass(BX3OperationType operation, const char* name,
                                       const char* value = "")
    {
        // The path lives only as long as the pass, so it is built anew each time. The raw pointer
        // from sendCommandSync is taken over at once and the caller owns the command.
        return request_.pass([&] {
            NodePath path("/SYS/HEALTH");
            return std::unique_ptr<BoardCommand>(
                device_->sendCommandSync(operation, &path, String(name), String(value)));
        });
    }
    RequestWait& waits() { return request_.waits(); }
    static std::string firstLine(const BoardCommand& command)
    {
        // front() on an empty response would be undefined, so a command without an answer reads as
        // empty text.
        return command.getResponse().empty() ? std::string() : command.getResponse().front().data();
    }

    request_pass::Request request_{"GET /X"};
};

TEST_F(MountedDeviceWaitTest, TheNextPassGetsTheBoardsAnswer)
{
    std::unique_ptr<BoardCommand> first = pass(GET_PROPERTY, "TemperatureState");
    ASSERT_TRUE(waits().isWaiting());
    // Not-exists is only what a pass in vain carries here; the board has not answered yet.
    // isWaiting() tells the two apart.
    EXPECT_EQ(first->getErrorCode(), BX3_NOT_EXISTS);
    // The shared pointer keeps the step alive for the test while the answer arrives from the
    // board.
    const std::shared_ptr<RequestWait::Step> step = waits().pendingStep();
    ASSERT_TRUE(eventually([&] { return step->isFinished(); }));
    std::unique_ptr<BoardCommand> second = pass(GET_PROPERTY, "TemperatureState");
    EXPECT_FALSE(waits().isWaiting());
    EXPECT_EQ(second->getErrorCode(), BX3_OK);
    EXPECT_EQ(firstLine(*second), "pr /SYS/HEALTH.TemperatureState=OK");
    // Sent once.
    EXPECT_EQ(board_->getReceivedLines().size(), 1U);
    EXPECT_EQ(device_->getPendingCallbackCount(), 0U);
}

TEST_F(MountedDeviceWaitTest, ABoardThatDoesNotAnswerByTheDeadlineGivesNotExists)
{
    // The lambda is called on the spot and its result passed on, so the board is silent before the
    // first command goes out.
    board_->setFaults([] {
        sim::BoardEmulator::Faults faults;
        faults.silent = true;
        return faults;
    }());
    (void)pass(SET_PROPERTY, "Label", "x");
    ASSERT_TRUE(waits().isWaiting());
    const std::shared_ptr<RequestWait::Step> step = waits().pendingStep();
    EXPECT_EQ(device_->getPendingCallbackCount(), 1U);
    // The coordinator's thread at the deadline.
    step->expire();
    // Expiring the step also takes back the callback registered with the device: the count falls
    // from 1 to 0.
    EXPECT_EQ(device_->getPendingCallbackCount(), 0U);
    std::unique_ptr<BoardCommand> answered = pass(SET_PROPERTY, "Label", "x");
    EXPECT_EQ(answered->getErrorCode(), BX3_NOT_EXISTS);
    EXPECT_TRUE(answered->getResponse().empty());
}

TEST_F(MountedDeviceWaitTest, ADeadlineAfterTheDeviceHasGoneFindsNothingToUndo)
{
    board_->setFaults([] {
        sim::BoardEmulator::Faults faults;
        faults.silent = true;
        return faults;
    }());
    (void)pass(GET_PROPERTY, "TemperatureState");
    const std::shared_ptr<RequestWait::Step> step = waits().pendingStep();
    // The step outlives the device through the shared pointer, so expire() must finish without
    // reaching for the device.
    device_.reset();
    step->expire();
    ASSERT_TRUE(step->isFinished());
}

TEST_F(MountedDeviceWaitTest, WithoutAStreamThePassIsAnsweredAtOnce)
{
    // With no stream nothing can be sent, so there is no answer to wait for and no step is left
    // pending.
    link_.dropStream();
    std::unique_ptr<BoardCommand> command = pass(GET_PROPERTY, "TemperatureState");
    EXPECT_FALSE(waits().isWaiting());
    EXPECT_EQ(command->getErrorCode(), BX3_NOT_EXISTS);
}

// Several commands in one request go out one after the other: one per
// pass, the earlier ones answered from what they brought.
TEST_F(MountedDeviceWaitTest, TheCommandsOfOnePassGoOutOneAfterTheOther)
{
    const char* const names[] = {"TemperatureState", "VoltageState"};
    // Pass 0 sends TemperatureState and waits. Pass 1 answers it from the first step and sends
    // VoltageState. Pass 2 answers both and leaves the loop.
    for (int passes = 0; passes < 3; ++passes) {
        const std::vector<std::string> lines = request_.pass([&] {
            std::vector<std::string> seen;
            for (const char* name : names) {
                NodePath path("/SYS/HEALTH");
                std::unique_ptr<BoardCommand> command(
                    device_->sendCommandSync(GET_PROPERTY, &path, String(name), String()));
                seen.push_back(firstLine(*command));
            }
            return seen;
        });
        if (!waits().isWaiting()) {
            EXPECT_EQ(passes, 2);
            EXPECT_EQ(lines, (std::vector<std::string>{"pr /SYS/HEALTH.TemperatureState=OK",
                                                       "pr /SYS/HEALTH.VoltageState=OK"}));
            break;
        }
        const std::shared_ptr<RequestWait::Step> step = waits().pendingStep();
        ASSERT_TRUE(eventually([&] { return step->isFinished(); }));
        // One more line per pass: 1 after pass 0, 2 after pass 1. A request still waiting in pass
        // 2 cannot slip through, as this line would want 3 and the check after the loop wants 2.
        EXPECT_EQ(board_->getReceivedLines().size(), static_cast<std::size_t>(passes + 1));
    }
    EXPECT_EQ(board_->getReceivedLines().size(), 2U);
}

}  // namespace
}  // namespace board_link_test
