/*
 * Checks how the pool lends its processors to clients: which processor counts as free, who is
 * bound to whom, and what happens to queued requests when a client is let go. The fixture
 * registers one processor without starting it; a test that needs it running calls init itself. The
 * NotificationGenerator is a singleton shared with other tests, so it is reset before and after
 * each one.
 */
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
    // Stopped here because this class's overrides still exist at this point; once the base
    // destructor runs, virtual calls no longer reach them.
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
        pool_.addCommandProcessor(processor_);
    }
    void TearDown() override
    {
        // The pool goes down first, while the coordinator it was built with is still in use. After
        // init the generator refers to that coordinator too, and the generator outlives the
        // fixture.
        pool_.deinit();
        coordinator_.take();
        NotificationGenerator::getInstance()->reset();
    }

    FakeCoordinator coordinator_;
    // Outlive the pool, which deletes their queued requests.
    RecordingClient a_{"a"};
    RecordingClient b_{"b"};
    // Members are destroyed in reverse order, so coordinator_ must also stay declared above the
    // pool that holds its address.
    CommandProcessorPool pool_{&coordinator_};
    QueueOnlyProcessor* processor_ = new QueueOnlyProcessor();
    CommandProcessor* found_ = nullptr;
};

TEST_F(CommandProcessorPoolTest, OnlyRunningUnboundProcessorsAreFree)
{
    EXPECT_TRUE(pool_.isProtocolSupported(ProtocolType::BX3));
    EXPECT_FALSE(pool_.isProtocolSupported(ProtocolType::Debug));
    // Not started yet: not running, so not free.
    EXPECT_FALSE(pool_.freeCommandProcessorAvailable(ProtocolType::BX3, &found_));

    pool_.init();
    ASSERT_TRUE(processor_->isRunning());
    EXPECT_EQ(NotificationGenerator::getInstance()->getMessageCoordinator(), &coordinator_);
    ASSERT_TRUE(pool_.freeCommandProcessorAvailable(ProtocolType::BX3, &found_));
    EXPECT_EQ(found_, processor_);

    pool_.assignProcessorToProtocolClient(&a_, processor_);
    // Cleared so that the later comparison proves clientHasAssignedProcessor filled it in, and
    // does not pass on the pointer left from the call before.
    found_ = nullptr;
    EXPECT_FALSE(pool_.freeCommandProcessorAvailable(ProtocolType::BX3, &found_));
    EXPECT_FALSE(pool_.clientHasAssignedProcessor(&b_, &found_));
    ASSERT_TRUE(pool_.clientHasAssignedProcessor(&a_, &found_));
    EXPECT_EQ(found_, processor_);

    pool_.releaseProcessor(processor_);
    EXPECT_FALSE(pool_.clientHasAssignedProcessor(&a_, &found_));
    EXPECT_TRUE(pool_.freeCommandProcessorAvailable(ProtocolType::BX3, &found_));
    // Releasing a processor nobody is bound to changes nothing.
    pool_.assignProcessorToProtocolClient(&b_, processor_);
    // Never added to the pool, so releasing it must leave the binding of b_ alone.
    QueueOnlyProcessor stranger;
    pool_.releaseProcessor(&stranger);
    EXPECT_TRUE(pool_.clientHasAssignedProcessor(&b_, &found_));
}

TEST_F(CommandProcessorPoolTest, UnassigningAClientWithoutBindingStillDropsItsQueuedRequests)
{
    // Without init the processor does not run, so both requests stay in its queue. Nobody is bound
    // either, yet unassigning a_ has to remove its request, while the one from b_ remains.
    a_.setRemoveable(false);
    processor_->processCommand(new PlainMessage("GET /T\r\n", &a_));
    b_.setRemoveable(false);
    processor_->processCommand(new PlainMessage("GET /T\r\n", &b_));
    pool_.unassignProcessorFromProtocolClient(&a_);
    EXPECT_EQ(a_.getPendingCommandCount(), 0);
    EXPECT_EQ(b_.getPendingCommandCount(), 1);
}

}  // namespace
