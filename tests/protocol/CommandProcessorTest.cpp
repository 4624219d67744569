/*
 * Runs a CommandProcessor on its own thread with messages from two clients and checks reply order,
 * removal of a client, starting and stopping, and the fate of messages that never ran. The test
 * thread queues messages with processCommand; the processor thread records and answers them. The
 * replies are then looked up in the fake coordinator, which the fixture registers with the shared
 * NotificationGenerator. Both threads touch the recorded state, so it is guarded by mutexes, and
 * the tests wait for a condition before they compare.
 */
#include "DispatchTestSupport.h"
#include "ProtocolDoubles.h"

#include "protocol/CommandProcessor.h"
#include "support/ThreadState.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using protocol_test::PlainMessage;

using dispatch_test::FakeCoordinator;
using dispatch_test::kPatience;
using dispatch_test::RecordingClient;

// Runs each message by recording its text; a message "block" waits for the
// test to let it go.
class RecordingProcessor : public CommandProcessor
{
public:
    RecordingProcessor() : CommandProcessor("test-proc") {}
    // The thread calls the override below and uses this class's members, so it has to end before
    // they are destroyed; the base destructor runs too late for that.
    ~RecordingProcessor() override { stop(); }

    ProtocolType getProtocolType() override { return ProtocolType::BX3; }
    void handleCommandDefinedByProtocol() override
    {
        ProtocolMessage* message = getCurrentMessage();
        std::unique_lock<std::mutex> lock(mutex_);
        // Recorded before the possible wait, so runs() already shows "block" while that request is
        // held.
        ran_.emplace_back(message->getCommand());
        if (ran_.back() == "block") {
            blocked_ = true;
            changed_.notify_all();
            // Waiting gives up the mutex, so the test can still call runs() and release(). Nothing
            // sets holding_ back to true, so after one release() a later "block" passes straight
            // through.
            changed_.wait(lock, [this] { return !holding_; });
            blocked_ = false;
        }
        message->setResponse(message->getCommand());
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
        changed_.notify_all();
    }
    bool waitUntilBlocked()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [this] { return blocked_; });
    }
    std::vector<std::string> runs()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return ran_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> ran_;
    bool blocked_ = false;
    bool holding_ = true;
};

class CommandProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NotificationGenerator::getInstance()->reset();
        NotificationGenerator::getInstance()->setMessageCoordinator(&coordinator_);
    }
    void TearDown() override
    {
        // The thread ends first, so no response can arrive while take() marks the recorded ones as
        // handled and deletes them. The clients must still exist here, because take() passes them
        // on.
        processor_.stop();
        coordinator_.take();
        NotificationGenerator::getInstance()->reset();
    }

    // Counted in work, as a client's command buffer does.
    ProtocolMessage* message(const char* text, ProtocolClient& owner)
    {
        // The tests expect getPendingCommandCount() to rise by one per message made here and to be
        // 0 again once the messages are answered or deleted.
        owner.setRemoveable(false);
        return new PlainMessage(text, &owner);
    }

    FakeCoordinator coordinator_;
    RecordingClient a_{"a"};
    RecordingClient b_{"b"};
    // Declared last and so destroyed first, while the coordinator and the clients its messages
    // point to still exist.
    RecordingProcessor processor_;
};

TEST_F(CommandProcessorTest, RunsMessagesInOrderAndQueuesEachReplyBeforeTheNext)
{
    ASSERT_EQ(processor_.start(), 0);
    processor_.processCommand(message("one", a_));
    processor_.processCommand(message("two", b_));
    processor_.processCommand(message("three", a_));
    ASSERT_TRUE(coordinator_.waitForFinished(3));
    EXPECT_EQ(processor_.runs(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(coordinator_.textsFor(&a_), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(coordinator_.textsFor(&b_), std::vector<std::string>{"two"});
    EXPECT_EQ(a_.getPendingCommandCount(), 0);
}

TEST_F(CommandProcessorTest, RemovedClientsQueuedMessagesNeverRunAndTheRunningOneEnds)
{
    ASSERT_EQ(processor_.start(), 0);
    processor_.processCommand(message("block", a_));
    // Without this wait the removal could find "block" still queued and would have no running
    // request to wait for.
    ASSERT_TRUE(processor_.waitUntilBlocked());
    processor_.processCommand(message("a-queued", a_));
    processor_.processCommand(message("b-queued", b_));
    processor_.processCommand(message("a-again", a_));
    EXPECT_EQ(a_.getPendingCommandCount(), 3);

    std::atomic<pid_t> removing{0};
    auto removal = std::async(std::launch::async, [&] {
        // Published before the call that blocks, so the test can watch the state of exactly this
        // thread.
        removing = currentThreadId();
        processor_.removeProtocolMessage(&a_);
    });
    const auto returned = [&] {
        return removal.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    // It waits for the running request of the client (or, wrongly, returns).
    EXPECT_TRUE(waitUntil([&] { return isBlocked(removing) || returned(); }));
    EXPECT_FALSE(returned()) << "the removal did not wait for the running request";
    // The destructor of a std::async future waits for its thread, so the request has to be let go
    // before an assertion may leave the test.
    processor_.release();
    ASSERT_EQ(removal.wait_for(kPatience), std::future_status::ready);

    // A later request of the other client marks the end of the queue: a
    // removed request that wrongly stayed would run before it. (The
    // coordinator's finish count is no mark: releasing the removed client
    // counts as one too.)
    processor_.processCommand(message("b-last", b_));
    EXPECT_TRUE(waitUntil([&] { return processor_.runs().size() >= 3; }))
        << "ran only " << ::testing::PrintToString(processor_.runs());
    EXPECT_EQ(processor_.runs(), (std::vector<std::string>{"block", "b-queued", "b-last"}));
    EXPECT_EQ(a_.getPendingCommandCount(), 0);
}

TEST_F(CommandProcessorTest, StopNeverHangsWhateverTheMomentAndFailsWhenStopped)
{
    EXPECT_EQ(processor_.stop(), -1);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(processor_.start(), 0);
        // Even rounds give the new thread a chance to run before the stop; odd rounds stop it at
        // once, perhaps before its first step.
        if (i % 2 == 0) {
            std::this_thread::yield();
        }
        ASSERT_EQ(processor_.stop(), 0);
    }
    EXPECT_FALSE(processor_.isRunning());
}

TEST_F(CommandProcessorTest, QueuedMessagesOfAStoppedProcessorAreDeletedWithIt)
{
    {
        // Never started, so the message stays queued until the inner scope ends; the count then
        // falls from 1 to 0.
        RecordingProcessor idle;
        idle.processCommand(message("never", a_));
        EXPECT_EQ(a_.getPendingCommandCount(), 1);
    }
    EXPECT_EQ(a_.getPendingCommandCount(), 0);
}

}  // namespace
