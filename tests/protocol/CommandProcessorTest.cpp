#include "DispatchTestSupport.h"
#include "ProtocolDoubles.h"

#include "protocol/CommandProcessor.h"

#include <gtest/gtest.h>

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
    ~RecordingProcessor() override { stop(); }

    ProtocolType getProtocolType() override { return ProtocolType::BX3; }
    void handleCommandDefinedByProtocol() override
    {
        ProtocolMessage* message = getCurrentMessage();
        std::unique_lock<std::mutex> lock(mutex);
        ran.emplace_back(message->getCommand());
        if (ran.back() == "block") {
            blocked = true;
            changed.notify_all();
            changed.wait(lock, [this] { return !holding; });
            blocked = false;
        }
        message->setResponse(message->getCommand());
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        holding = false;
        changed.notify_all();
    }
    bool waitUntilBlocked()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kPatience, [this] { return blocked; });
    }
    std::vector<std::string> runs()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ran;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> ran;
    bool blocked = false;
    bool holding = true;
};

class CommandProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NotificationGenerator::getInstance()->reset();
        NotificationGenerator::getInstance()->setMessageCoordinator(&coordinator);
    }
    void TearDown() override
    {
        processor.stop();
        coordinator.take();
        NotificationGenerator::getInstance()->reset();
    }

    // Counted in work, as a client's command buffer does.
    ProtocolMessage* message(const char* text, ProtocolClient& owner)
    {
        owner.setRemoveable(false);
        return new PlainMessage(text, &owner);
    }

    FakeCoordinator coordinator;
    RecordingClient a{"a"};
    RecordingClient b{"b"};
    RecordingProcessor processor;
};

TEST_F(CommandProcessorTest, RunsMessagesInOrderAndQueuesEachReplyBeforeTheNext)
{
    ASSERT_EQ(processor.start(), 0);
    processor.processCommand(message("one", a));
    processor.processCommand(message("two", b));
    processor.processCommand(message("three", a));
    ASSERT_TRUE(coordinator.waitForFinished(3));
    EXPECT_EQ(processor.runs(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(coordinator.textsFor(&a), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(coordinator.textsFor(&b), std::vector<std::string>{"two"});
    EXPECT_EQ(a.getPendingCommandCount(), 0);
}

TEST_F(CommandProcessorTest, RemovedClientsQueuedMessagesNeverRunAndTheRunningOneEnds)
{
    ASSERT_EQ(processor.start(), 0);
    processor.processCommand(message("block", a));
    ASSERT_TRUE(processor.waitUntilBlocked());
    processor.processCommand(message("a-queued", a));
    processor.processCommand(message("b-queued", b));
    processor.processCommand(message("a-again", a));
    EXPECT_EQ(a.getPendingCommandCount(), 3);

    auto removal = std::async(std::launch::async, [&] { processor.removeProtocolMessage(&a); });
    // It waits for the running request of the client.
    EXPECT_EQ(removal.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    processor.release();
    ASSERT_EQ(removal.wait_for(kPatience), std::future_status::ready);

    ASSERT_TRUE(coordinator.waitForFinished(2));
    EXPECT_EQ(processor.runs(), (std::vector<std::string>{"block", "b-queued"}));
    EXPECT_EQ(a.getPendingCommandCount(), 0);
}

TEST_F(CommandProcessorTest, StopNeverHangsWhateverTheMomentAndFailsWhenStopped)
{
    EXPECT_EQ(processor.stop(), -1);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(processor.start(), 0);
        if (i % 2 == 0) {
            std::this_thread::yield();
        }
        ASSERT_EQ(processor.stop(), 0);
    }
    EXPECT_FALSE(processor.isRunning());
}

TEST_F(CommandProcessorTest, QueuedMessagesOfAStoppedProcessorAreDeletedWithIt)
{
    {
        RecordingProcessor idle;
        idle.processCommand(message("never", a));
        EXPECT_EQ(a.getPendingCommandCount(), 1);
    }
    EXPECT_EQ(a.getPendingCommandCount(), 0);
}

}  // namespace
