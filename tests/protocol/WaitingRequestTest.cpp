// A request that waits (RequestWait) lets the processor serve the others
// meanwhile, and is answered once its step is finished or its deadline has
// come, before its own client's later requests; a request whose client goes
// meanwhile is answered nothing, and what it waits for still ends.
#include "DispatchTestSupport.h"

#include "protocol/CommandProcessor.h"
#include "protocol/CommandProcessorPool.h"
#include "protocol/RequestWait.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace dispatch_test {
namespace {

constexpr const char* kWaitLine = "CALL /WAIT:wait()\r\n";

// What a step brought, told apart by its number.
struct NumberedOutcome : RequestWait::Outcome
{
    explicit NumberedOutcome(int given) : v(given) {}
    int v;
};

class WaitingRequestTest : public CoordinatorTest
{
protected:
    WaitNode& node() { return *tree_.wait; }
};

TEST_F(WaitingRequestTest, OthersAreServedWhileARequestWaitsAndItsClientsOrderStays)
{
    RecordingClient a("a");
    RecordingClient b("b");
    a.receive((std::string(kWaitLine) + "GET /T.Text\r\n").c_str());
    ASSERT_TRUE(node().waitUntilWaiting());
    ASSERT_TRUE(exchange(b, "GET /T\r\n", kChildrenOfT));
    ASSERT_TRUE(exchange(b, "SET /T.Text=b\r\n", "pw /T.Text=b\r\n"));
    // Nothing of a's before its wait ends, not even its second reply.
    EXPECT_EQ(a.text(), "");
    node().finish();
    EXPECT_TRUE(a.waitForText("mO /WAIT:wait=finished\r\npw /T.Text=b\r\n")) << a.text();
    // One pass that waited, one that answered.
    EXPECT_EQ(node().passes(), 2);
    EXPECT_EQ(node().expiries(), 0);
}

TEST_F(WaitingRequestTest, ARequestWhoseStepIsNotFinishedIsAnsweredAtItsDeadline)
{
    node().setPatience(std::chrono::milliseconds(20));
    RecordingClient a("a");
    a.receive(kWaitLine);
    EXPECT_TRUE(a.waitForText("mO /WAIT:wait=expired\r\n")) << a.text();
    EXPECT_EQ(node().expiries(), 1);
    // A finish after the deadline changes nothing.
    node().finish();
    ASSERT_TRUE(exchange(a, "GET /T.Text\r\n", "pw /T.Text=\r\n"));
    EXPECT_EQ(node().passes(), 2);
}

TEST_F(WaitingRequestTest, ClientsWaitingAtOnceAreEachAnsweredWithTheirOwn)
{
    constexpr int kClients = 3;
    node().setPatience(std::chrono::milliseconds(30));
    std::vector<std::unique_ptr<RecordingClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RecordingClient>());
        clients.back()->receive(kWaitLine);
    }
    for (auto& client : clients) {
        EXPECT_TRUE(client->waitForText("mO /WAIT:wait=expired\r\n")) << client->text();
    }
    EXPECT_EQ(node().expiries(), kClients);
}

// The client goes (a removal, a cut-off, a connection lost: the coordinator
// drops its requests) while its request waits: nothing more is answered to
// it, its later requests never run, and the step still ends at its
// deadline, where what it started is undone.
TEST_F(WaitingRequestTest, ARequestWhoseClientGoesWhileItWaitsIsAnsweredNothing)
{
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "removed" : "its requests dropped");
        const int expiries = node().expiries();
        auto a = std::make_unique<RecordingClient>("a");
        a->receive((std::string(kWaitLine) + "SET /T.Text=a\r\n").c_str());
        ASSERT_TRUE(node().waitUntilWaiting());
        if (removed) {
            coordinator_->removeActiveClient(a.get());
        } else {
            // As a transport whose connection is lost does.
            a->setRemovalRequested(true);
            coordinator_->dropQueuedRequests(a.get());
            EXPECT_TRUE(waitUntil([&] { return a->getPendingCommandCount() == 0; }));
        }
        // Its deadline, once the client has gone.
        node().expire();
        EXPECT_EQ(node().expiries(), expiries + 1);
        RecordingClient b("b");
        ASSERT_TRUE(exchange(b, "GET /T.Text\r\n", "pw /T.Text=\r\n"));
        EXPECT_EQ(a->text(), "");
        a.reset();
    }
}

// A step finished before its pass has ended (a write that failed at once)
// runs the request again at once.
TEST_F(WaitingRequestTest, AStepFinishedDuringItsOwnPassRunsTheRequestAgainAtOnce)
{
    node().setFinishedAtOnce(true);
    RecordingClient a("a");
    ASSERT_TRUE(exchange(a, kWaitLine, "mO /WAIT:wait=finished\r\n"));
    EXPECT_EQ(node().passes(), 2);
    EXPECT_EQ(node().expiries(), 0);
}

// The steps of a pass are met in their order; a pass that meets another
// step where an earlier one met this one went another way, and what the
// later steps brought is forgotten.
TEST(RequestWaitReplay, StepsAreAnsweredInTheirOrderUntilThePassGoesAnotherWay)
{
    RequestWait waits(nullptr);
    const auto deadline = RequestWait::Clock::now() + std::chrono::hours(1);
    waits.beginPass();
    EXPECT_EQ(waits.replay("one"), nullptr);
    waits.wait("one", deadline, nullptr)->finish(std::make_shared<NumberedOutcome>(1));
    EXPECT_TRUE(waits.isWaiting());
    waits.beginPass();
    ASSERT_NE(waits.replay("one"), nullptr);
    EXPECT_EQ(waits.replay("two"), nullptr);
    waits.wait("two", deadline, nullptr)->finish(std::make_shared<NumberedOutcome>(2));
    waits.beginPass();
    EXPECT_FALSE(waits.isWaiting());
    EXPECT_EQ(static_cast<const NumberedOutcome*>(waits.replay("one"))->v, 1);
    EXPECT_EQ(static_cast<const NumberedOutcome*>(waits.replay("two"))->v, 2);
    // Another way: "two" is not met again.
    waits.beginPass();
    EXPECT_NE(waits.replay("one"), nullptr);
    EXPECT_EQ(waits.replay("three"), nullptr);
    waits.beginPass();
    EXPECT_NE(waits.replay("one"), nullptr);
    EXPECT_EQ(waits.replay("two"), nullptr);
}

TEST(RequestWaitStep, TheFirstOfFinishAndDeadlineCountsAndTheExpiryRunsOnlyWithoutAnAnswer)
{
    for (const bool answered : {true, false}) {
        int expiries = 0;
        RequestWait::Step step(
            "s", RequestWait::Clock::now(),
            [&] {
                ++expiries;
                return std::make_shared<NumberedOutcome>(0);
            },
            nullptr);
        if (answered) {
            step.finish(std::make_shared<NumberedOutcome>(1));
        }
        step.expire();
        step.finish(std::make_shared<NumberedOutcome>(2));
        ASSERT_TRUE(step.isFinished());
        EXPECT_EQ(static_cast<const NumberedOutcome*>(step.getOutcome())->v, answered ? 1 : 0);
        EXPECT_EQ(expiries, answered ? 0 : 1);
    }
}

}  // namespace
}  // namespace dispatch_test
