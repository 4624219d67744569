#include "DispatchTestSupport.h"
#include "ProtocolDoubles.h"

#include "protocol/CommandProcessor.h"
#include "protocol/CommandProcessorPool.h"

#include <gtest/gtest.h>

namespace {

using protocol_test::PlainMessage;

using dispatch_test::FakeCoordinator;
using dispatch_test::RecordingClient;

// Never picks up work by itself unless started; only the queue matters here.
class QueueOnlyProcessor : public CommandProcessor
{
public:
    QueueOnlyProcessor() : CommandProcessor("pool-proc") {}
    ~QueueOnlyProcessor() override { stop(); }
    ProtocolType getProtocolType() override { return ProtocolType::BX3; }
    void handleCommandDefinedByProtocol() override {}
};

class CommandProcessorPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NotificationGenerator::getInstance()->reset();
        pool.addCommandProcessor(processor);
    }
    void TearDown() override
    {
        pool.deinit();
        coordinator.take();
        NotificationGenerator::getInstance()->reset();
    }

    FakeCoordinator coordinator;
    // Outlive the pool, which deletes their queued requests.
    RecordingClient a{"a"};
    RecordingClient b{"b"};
    CommandProcessorPool pool{&coordinator};
    QueueOnlyProcessor* processor = new QueueOnlyProcessor();
    CommandProcessor* found = nullptr;
};

TEST_F(CommandProcessorPoolTest, OnlyRunningUnboundProcessorsAreFree)
{
    EXPECT_TRUE(pool.isProtocolSupported(ProtocolType::BX3));
    EXPECT_FALSE(pool.isProtocolSupported(ProtocolType::Debug));
    // Not started yet: not running, so not free.
    EXPECT_FALSE(pool.freeCommandProcessorAvailable(ProtocolType::BX3, &found));

    pool.init();
    ASSERT_TRUE(processor->isRunning());
    EXPECT_EQ(NotificationGenerator::getInstance()->getMessageCoordinator(), &coordinator);
    ASSERT_TRUE(pool.freeCommandProcessorAvailable(ProtocolType::BX3, &found));
    EXPECT_EQ(found, processor);

    pool.assignProcessorToProtocolClient(&a, processor);
    found = nullptr;
    EXPECT_FALSE(pool.freeCommandProcessorAvailable(ProtocolType::BX3, &found));
    EXPECT_FALSE(pool.clientHasAssignedProcessor(&b, &found));
    ASSERT_TRUE(pool.clientHasAssignedProcessor(&a, &found));
    EXPECT_EQ(found, processor);

    pool.releaseProcessor(processor);
    EXPECT_FALSE(pool.clientHasAssignedProcessor(&a, &found));
    EXPECT_TRUE(pool.freeCommandProcessorAvailable(ProtocolType::BX3, &found));
    // Releasing a processor nobody is bound to changes nothing.
    pool.assignProcessorToProtocolClient(&b, processor);
    QueueOnlyProcessor stranger;
    pool.releaseProcessor(&stranger);
    EXPECT_TRUE(pool.clientHasAssignedProcessor(&b, &found));
}

TEST_F(CommandProcessorPoolTest, UnassigningAClientWithoutBindingStillDropsItsQueuedRequests)
{
    a.setRemoveable(false);
    processor->processCommand(new PlainMessage("GET /T\r\n", &a));
    b.setRemoveable(false);
    processor->processCommand(new PlainMessage("GET /T\r\n", &b));
    pool.unassignProcessorFromProtocolClient(&a);
    EXPECT_EQ(a.getPendingCommandCount(), 0);
    EXPECT_EQ(b.getPendingCommandCount(), 1);
}

}  // namespace
