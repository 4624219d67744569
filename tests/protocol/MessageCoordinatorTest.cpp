// The dispatch threads end to end: in-process clients talk BX3 to the real
// "MsgCoordinator" and "BX3-0" over the fixture tree.
#include "DispatchTestSupport.h"
#include "ProtocolDoubles.h"

#include "objecttree/ChildNodeNameList.h"
#include "protocol/CommandProcessorPool.h"
#include "runtime/DatagramReader.h"
#include "runtime/SystemRoot.h"
#include "support/ThreadState.h"
#include "support/WaitUntil.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using protocol_test::subscriptionsOf;

using dispatch_test::BufferedClient;
using dispatch_test::CoordinatorTest;
using dispatch_test::FixtureTree;
using dispatch_test::kChildrenOfT;
using dispatch_test::kPatience;
using dispatch_test::RecordingClient;

// Runs work on its own thread; false when it did not end in time (a
// deadlock), in which case the process cannot be cleaned up and ends.
// An idle wait no test sits out.
constexpr unsigned int kHourMs = 3600 * 1000;

bool finishesInTime(std::function<void()> work)
{
    auto done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(kPatience) != std::future_status::ready) {
        ADD_FAILURE() << "deadlock";
        std::_Exit(1);
    }
    done.get();
    return true;
}

TEST_F(CoordinatorTest, OpenThenAChangeByAnotherClientIsNotified)
{
    RecordingClient x;
    RecordingClient y;
    ASSERT_TRUE(exchange(x, "OPEN /T\r\n", "o- /T\r\n"));
    x.clearText();
    ASSERT_TRUE(exchange(y, "SET /T.Text=new\r\n", "pw /T.Text=new\r\n"));
    EXPECT_TRUE(x.waitForText("CHG /T.Text=new\r\n")) << x.text();
}

TEST_F(CoordinatorTest, OwnChangeIsNotifiedAfterOwnReplyWhileAnotherClientLoadsTheProcessor)
{
    RecordingClient x;
    RecordingClient load;
    ASSERT_TRUE(exchange(x, "OPEN /T\r\n", "o- /T\r\n"));

    std::atomic<bool> loading{true};
    std::thread loader([&] {
        std::string batch;
        std::string replies;
        for (int i = 0; i < 20; ++i) {
            batch += "GET /T\r\n";
            replies += kChildrenOfT;
        }
        while (loading) {
            load.clearText();
            load.receive(batch.c_str());
            load.waitForText(replies);
        }
    });
    for (int i = 0; i < 200; ++i) {
        const std::string value = "zz" + std::to_string(i);
        const std::string line = "SET /T.Text=" + value + "\r\n";
        std::string expected = "pw /T.Text=" + value;
        expected.append("\r\nCHG /T.Text=").append(value).append("\r\n");
        if (!exchange(x, line.c_str(), expected)) {
            ADD_FAILURE() << "repetition " << i << ": " << x.text();
            break;
        }
    }
    loading = false;
    loader.join();
}

// A reply and the client's own change notice behind it leave in one write;
// a reply that nothing of the client follows is not kept waiting.
TEST_F(CoordinatorTest, OwnReplyAndItsChangeNoticeLeaveInOneWrite)
{
    BufferedClient x;
    RecordingClient y;
    x.receive("OPEN /T\r\n");
    ASSERT_EQ(x.waitForWrites(1), std::vector<std::string>{"o- /T\r\n"});
    ASSERT_TRUE(exchange(y, "OPEN /T\r\n", "o- /T\r\n"));
    y.clearText();

    x.clearWrites();
    x.receive("SET /T.Text=one\r\n");
    EXPECT_EQ(x.waitForWrites(1),
              std::vector<std::string>{"pw /T.Text=one\r\nCHG /T.Text=one\r\n"});
    EXPECT_TRUE(y.waitForText("CHG /T.Text=one\r\n")) << y.text();

    // Requests with nothing of their own behind the reply: a GET, and a SET
    // of a node the client has not opened.
    x.clearWrites();
    x.receive("GET /T.Text\r\n");
    EXPECT_EQ(x.waitForWrites(1), std::vector<std::string>{"pw /T.Text=one\r\n"});
    x.clearWrites();
    x.receive("SET /T/A.x=7\r\n");
    EXPECT_EQ(x.waitForWrites(1), std::vector<std::string>{"pw /T/A.x=7\r\n"});
}

TEST_F(CoordinatorTest, OwnChangeOfASignedSetIsNotifiedAfterTheFramedReply)
{
    RecordingClient x;
    ASSERT_TRUE(exchange(x, "OPEN /T\r\n", "o- /T\r\n"));
    EXPECT_TRUE(exchange(x, "1a2B#SET /T.Text=zz\r\n",
                         "{1a2B\r\npw /T.Text=zz\r\n}\r\nCHG /T.Text=zz\r\n"));
}

TEST_F(CoordinatorTest, SubscriptionRequests)
{
    RecordingClient x;
    ASSERT_TRUE(exchange(x, "OPEN /T\r\n", "o- /T\r\n"));
    ASSERT_TRUE(exchange(x, "OPEN /T/A\r\n", "o- /T/A\r\n"));
    EXPECT_TRUE(exchange(x, "OPEN\r\n", "o- /T\r\no- /T/A\r\n"));
    EXPECT_TRUE(exchange(x, "CLOSE /T\r\n", "c- /T\r\n"));
    EXPECT_TRUE(exchange(x, "OPEN\r\n", "o- /T/A\r\n"));
    EXPECT_TRUE(exchange(x, "OPEN //*\r\n", "nE //* %E001: Syntax error\r\n"));
    // A failed OPEN subscribes nothing.
    EXPECT_TRUE(exchange(x, "OPEN /Nope\r\n", "nE /Nope %E002: Not exists\r\n"));
    EXPECT_EQ(subscriptionsOf(&x), std::vector<std::string>{"/T/A"});
}

TEST_F(CoordinatorTest, CreatedAndDeletedNodesAndWildcardSubscriptions)
{
    RecordingClient x;
    ASSERT_TRUE(exchange(x, "OPEN /T\r\n", "o- /T\r\n"));
    x.clearText();
    auto k = std::make_shared<Bx3Node>("K");
    tree_.t->addChildNode(k);
    EXPECT_TRUE(x.waitForText("NEW /T/K\r\n")) << x.text();
    x.clearText();
    tree_.t->removeChildNode(k);
    EXPECT_TRUE(x.waitForText("DEL /T/K\r\n")) << x.text();

    RecordingClient w;
    ASSERT_TRUE(exchange(w, "OPEN /T/*\r\n", "o- /T/*\r\n"));
    w.clearText();
    FixtureTree::set(*tree_.x, "5");
    EXPECT_TRUE(w.waitForText("CHG /T/A.x=5\r\n")) << w.text();
}

// The root's children are reported under the form OPEN gives the root.
TEST_F(CoordinatorTest, ChildrenOfTheRootReachWhoOpenedTheRoot)
{
    RecordingClient x;
    ASSERT_TRUE(exchange(x, "OPEN /\r\n", "o- /\r\n"));
    x.clearText();
    auto k = std::make_shared<Bx3Node>("K");
    tree_.root->addChildNode(k);
    EXPECT_TRUE(x.waitForText("NEW /K\r\n")) << x.text();
    x.clearText();
    tree_.root->removeChildNode(k);
    EXPECT_TRUE(x.waitForText("DEL /K\r\n")) << x.text();
}

TEST_F(CoordinatorTest, LinesArrivingInPiecesOrTogether)
{
    RecordingClient x;
    x.receive("GE");
    x.receive("T /T\r");
    x.receive("\n");
    EXPECT_TRUE(x.waitForText(kChildrenOfT)) << x.text();

    x.clearText();
    x.receive("GET /T.Text\r\nGET /T\r\n");
    EXPECT_TRUE(x.waitForText(std::string("pw /T.Text=\r\n") + kChildrenOfT)) << x.text();
}

TEST_F(CoordinatorTest, RequestsOfTwoClientsRunOneAfterTheOtherInTheirOrder)
{
    RecordingClient a;
    RecordingClient b;
    std::string expectedA;
    std::string expectedB;
    for (int i = 0; i < 50; ++i) {
        const std::string va = "a" + std::to_string(i);
        const std::string vb = std::to_string(100 + i);
        a.receive(("SET /T.Text=" + va + "\r\n").c_str());
        b.receive(("SET /T/A.x=" + vb + "\r\n").c_str());
        expectedA += "pw /T.Text=" + va + "\r\n";
        expectedB += "pw /T/A.x=" + vb + "\r\n";
    }
    EXPECT_TRUE(a.waitForText(expectedA)) << a.text();
    EXPECT_TRUE(b.waitForText(expectedB)) << b.text();
    // A request counts until its message is given back, which may come
    // after its reply was read.
    EXPECT_TRUE(waitUntil([&] { return a.getPendingCommandCount() == 0; }))
        << a.getPendingCommandCount();
}

TEST_F(CoordinatorTest, RemovedClientsQueuedRequestsNeverRunAndItsSubscriptionsAreGone)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    tree_.hook->setAction([&] {
        entered.set_value();
        released.wait();
    });
    RecordingClient busy;
    busy.receive("CALL /HOOK:run()\r\n");
    entered.get_future().wait();

    auto* x = new RecordingClient();
    ProtocolClient* gone = x;
    x->receive("OPEN /T/A\r\n");
    x->receive("SET /T/A.x=9\r\nSET /T/A.x=9\r\n");
    EXPECT_EQ(x->getPendingCommandCount(), 3);
    // The removal waits for the running request, which the test holds.
    std::atomic<pid_t> removing{0};
    std::thread remover([x, &removing] {
        removing = currentThreadId();
        delete x;
    });
    EXPECT_TRUE(waitUntil([&] { return isBlocked(removing); }))
        << "the removal did not wait for the running request";
    tree_.hook->setAction(nullptr);
    release.set_value();
    remover.join();

    EXPECT_TRUE(busy.waitForText("mO /HOOK:run=\r\n")) << busy.text();
    ASSERT_TRUE(exchange(busy, "GET /T/A.x\r\n", "pw /T/A.x=1\r\n"));
    EXPECT_TRUE(subscriptionsOf(gone).empty());
}

TEST_F(CoordinatorTest, ClientDisabledFromInsideItsRequestDoesNotDeadlockAgainstADisconnect)
{
    RecordingClient serial("serial");
    ASSERT_TRUE(exchange(serial, "OPEN /T\r\n", "o- /T\r\n"));
    auto* other = new RecordingClient();
    other->receive("GET /T\r\n");
    ASSERT_TRUE(other->waitForText(kChildrenOfT));

    std::thread disconnect;
    std::atomic<pid_t> disconnecting{0};
    tree_.hook->setAction([&] {
        // A disconnect on another thread is waiting for this very request...
        disconnect = std::thread([other, &disconnecting] {
            disconnecting = currentThreadId();
            delete other;
        });
        EXPECT_TRUE(waitUntil([&] { return isBlocked(disconnecting); }))
            << "the disconnect did not wait for the running request";
        // ...while the request disables its own client (as the serial
        // port's Enabled property does).
        coordinator_->removeActiveClient(&serial);
    });
    finishesInTime([&] {
        serial.receive("CALL /HOOK:run()\r\n");
        EXPECT_TRUE(waitUntil([&] { return serial.getPendingCommandCount() == 0; }));
        // The removal has finished once the processor takes new work.
        RecordingClient probe;
        ASSERT_TRUE(exchange(probe, "GET /T\r\n", kChildrenOfT));
        disconnect.join();
    });
    tree_.hook->setAction(nullptr);
    EXPECT_TRUE(subscriptionsOf(&serial).empty());

    // Enabled again, it is served again.
    coordinator_->addActiveClient(&serial);
    EXPECT_TRUE(exchange(serial, "GET /T\r\n", kChildrenOfT));
}

TEST_F(CoordinatorTest, ClientThatStopsReadingIsDroppedWithoutHoldingUpTheTree)
{
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    RecordingClient stuck("stuck");
    RecordingClient other("other");
    ASSERT_TRUE(exchange(stuck, "OPEN /T\r\n", "o- /T\r\n"));
    ASSERT_TRUE(exchange(other, "OPEN /T/A\r\n", "o- /T/A\r\n"));
    stuck.clearText();
    other.clearText();

    stuck.stall();
    FixtureTree::set(*tree_.text, "first");
    ASSERT_TRUE(stuck.waitUntilWriteHangs());
    // Changes of the tree go on while the write hangs, until more bytes
    // wait for the stuck client than it may leave unread (each counts at
    // least the overhead of its object).
    constexpr std::size_t kEnough =
        2 * MessageCoordinator::kMaxUnreadBytes / MessageCoordinator::kQueuedResponseOverhead;
    finishesInTime([&] {
        for (std::size_t i = 0; i < kEnough && !stuck.isCutOff(); ++i) {
            const std::string value = "v" + std::to_string(i);
            FixtureTree::set(*tree_.text, value);
        }
    });
    EXPECT_TRUE(stuck.isCutOff());
    EXPECT_TRUE(log.waitFor("stuck sends faster than it is served: cut off"));

    FixtureTree::set(*tree_.x, "7");
    stuck.resume();
    EXPECT_TRUE(other.waitForText("CHG /T/A.x=7\r\n")) << other.text();
    // Only the write that hung reached the dropped client.
    EXPECT_EQ(stuck.text(), "CHG /T.Text=first\r\n");
}

// The processor counts a request finished once its reply is queued; until
// the reply is written, the coordinator still tells of it.
TEST_F(CoordinatorTest, RepliesQueuedOrBeingWrittenAreToldUntilWritten)
{
    RecordingClient client("client");
    RecordingClient quiet("quiet");
    EXPECT_FALSE(coordinator_->hasRepliesToDeliver(&client));
    client.stall();
    client.receive("GET /T\r\n");
    ASSERT_TRUE(client.waitUntilWriteHangs());
    EXPECT_TRUE(waitUntil([&] { return client.getPendingCommandCount() == 0; }));
    EXPECT_TRUE(coordinator_->hasRepliesToDeliver(&client));
    EXPECT_FALSE(coordinator_->hasRepliesToDeliver(&quiet));

    client.resume();
    ASSERT_TRUE(client.waitForText(kChildrenOfT));
    EXPECT_TRUE(waitUntil([&] { return !coordinator_->hasRepliesToDeliver(&client); }));
}

// Far more requests than a client may have in work: it is read no more
// until it has fewer, everything it sent runs and is answered in its order,
// and another client waits behind one of them, not behind the backlog.
TEST_F(CoordinatorTest, ClientWithTooManyRequestsInWorkIsSlowedAndOthersGoFirst)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    tree_.hook->setAction([&] {
        entered.set_value();
        released.wait();
    });
    RecordingClient busy;
    busy.receive("CALL /HOOK:run()\r\n");
    entered.get_future().wait();

    RecordingClient flood("flood");
    constexpr int kRequests = ProtocolClient::kMaxPendingCommands + 10;
    std::string lines;
    for (int i = 0; i < kRequests; ++i) {
        lines += "GET /T.Text\r\n";
    }
    flood.receive(lines.c_str());
    EXPECT_FALSE(flood.mayRead());
    EXPECT_FALSE(flood.isCutOff());
    EXPECT_EQ(flood.getPendingCommandCount(), kRequests);

    RecordingClient polite;
    polite.receive("SET /T.Text=polite\r\n");
    tree_.hook->setAction(nullptr);
    release.set_value();
    EXPECT_TRUE(polite.waitForText("pw /T.Text=polite\r\n")) << polite.text();
    // Every GET is answered; the ones that ran before the SET read the old
    // text: only those of the turn that came first.
    ASSERT_TRUE(flood.waitUntil([&](const std::string& text) {
        return std::count(text.begin(), text.end(), '\n') == kRequests;
    })) << flood.text().size();
    const std::string before = "pw /T.Text=\r\n";
    const std::string after = "pw /T.Text=polite\r\n";
    const std::string text = flood.text();
    int ranBefore = 0;
    while (text.compare(static_cast<std::size_t>(ranBefore) * before.size(), before.size(),
                        before) == 0) {
        ++ranBefore;
    }
    EXPECT_GE(ranBefore, 1);
    EXPECT_LE(ranBefore, static_cast<int>(MessageCoordinator::kTurnRequests));
    std::string expected(text, 0, static_cast<std::size_t>(ranBefore) * before.size());
    for (int i = ranBefore; i < kRequests; ++i) {
        expected += after;
    }
    EXPECT_EQ(text, expected);
    EXPECT_TRUE(waitUntil([&] { return flood.getPendingCommandCount() == 0; }));
    EXPECT_TRUE(flood.mayRead());
    EXPECT_EQ(flood.resumedCount(), 1);
}

// Cut off for the bytes it leaves unread, a client runs nothing more of
// what it sent: its waiting requests are dropped without a reply.
TEST_F(CoordinatorTest, ClientCutOffForNotReadingRunsNothingMoreOfWhatItSent)
{
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    dispatch_test::NonReadingClient stuck("stuck");
    std::atomic<int> runs{0};
    // Once it is cut off, the next call waits until the coordinator has
    // dropped the rest: a processor faster than the coordinator would run
    // them all first.
    tree_.hook->setAction([&] {
        ++runs;
        if (stuck.isCutOff()) {
            EXPECT_TRUE(waitUntil([&] { return stuck.getPendingCommandCount() <= 1; }));
        }
    });
    // Far more replies than it may leave unread.
    constexpr int kCalls = static_cast<int>(2 * MessageCoordinator::kMaxUnreadBytes /
                                            MessageCoordinator::kQueuedResponseOverhead);
    std::string lines;
    for (int i = 0; i < kCalls; ++i) {
        lines += "CALL /HOOK:run()\r\n";
    }
    stuck.receive(lines);
    EXPECT_TRUE(waitUntil([&] { return stuck.getPendingCommandCount() == 0; }));
    EXPECT_TRUE(stuck.isCutOff());
    EXPECT_TRUE(log.waitFor("stuck sends faster than it is served: cut off"));
    EXPECT_LT(runs.load(), kCalls);
    // Its unread bytes passed the bound, and nothing more was written.
    const std::size_t unsent = stuck.unsent().size();
    EXPECT_LE(unsent, MessageCoordinator::kMaxUnreadBytes);
    tree_.hook->setAction(nullptr);

    RecordingClient other;
    EXPECT_TRUE(exchange(other, "CALL /HOOK:run()\r\n", "mO /HOOK:run=\r\n"));
    EXPECT_EQ(stuck.unsent().size(), unsent);
}

TEST_F(CoordinatorTest, RepliesArriveWhenTheSignalQueueIsFull)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_SIGPENDING, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_SIGPENDING, &none), 0);
    sigval value{};
    ASSERT_NE(pthread_sigqueue(pthread_self(), MessageCoordinator::kRequestSignal, value), 0);

    // Without a wake-up a reply would wait for the thread's time-out, which
    // outlasts the exchange's patience here.
    coordinator_->setIdleWaitMs(kHourMs);
    RecordingClient x;
    bool answered = true;
    for (int i = 0; i < 10 && answered; ++i) {
        answered = exchange(x, "GET /T\r\n", kChildrenOfT);
    }
    setrlimit(RLIMIT_SIGPENDING, &saved);
    EXPECT_TRUE(answered);
}

TEST_F(CoordinatorTest, NewClientAtAFormerClientsAddressGetsNothingOfIt)
{
    // Clients are keyed by address; the stuck one comes first in that order,
    // so the coordinator is held before it reaches the other's queue.
    alignas(RecordingClient) unsigned char places[2][sizeof(RecordingClient)];
    auto* stuck = new (places[0]) RecordingClient();
    auto* first = new (places[1]) RecordingClient();
    ASSERT_TRUE(exchange(*stuck, "OPEN /T\r\n", "o- /T\r\n"));
    ASSERT_TRUE(exchange(*first, "OPEN /T\r\n", "o- /T\r\n"));
    first->clearText();
    stuck->stall();
    FixtureTree::set(*tree_.text, "one");
    ASSERT_TRUE(stuck->waitUntilWriteHangs());

    // Gone with the notification still queued for it; a new client takes
    // its place before the coordinator gets there.
    first->~RecordingClient();
    auto* second = new (places[1]) RecordingClient();
    stuck->resume();
    second->receive("GET /T\r\n");
    EXPECT_TRUE(second->waitForEnding(kChildrenOfT));
    EXPECT_EQ(second->text(), std::string(kChildrenOfT));
    FixtureTree::set(*tree_.text, "two");
    ASSERT_TRUE(exchange(*second, "GET /T.Text\r\n", "pw /T.Text=two\r\n"));
    second->~RecordingClient();
    stuck->~RecordingClient();
}

TEST_F(CoordinatorTest, ProcessorIsBoundToOneClientAtATime)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> entered;
    tree_.hook->setAction([&] {
        entered.set_value();
        released.wait();
    });
    RecordingClient a;
    RecordingClient b;
    a.receive("CALL /HOOK:run()\r\n");
    entered.get_future().wait();
    CommandProcessor* bound = nullptr;
    EXPECT_TRUE(coordinator_->getCommandProcessorPool()->clientHasAssignedProcessor(&a, &bound));
    EXPECT_FALSE(coordinator_->getCommandProcessorPool()->freeCommandProcessorAvailable(
        ProtocolType::BX3, &bound));
    b.receive("GET /T\r\n");
    a.receive("GET /T.Text\r\n");
    tree_.hook->setAction(nullptr);
    release.set_value();
    // b was first in line once a's request ended.
    EXPECT_TRUE(b.waitForText(kChildrenOfT)) << b.text();
    EXPECT_TRUE(a.waitForText("mO /HOOK:run=\r\npw /T.Text=\r\n")) << a.text();
}

// Requests that wait while the processor is busy run in turns, in the
// order the clients came; a client whose turn ended goes behind those that
// wait, and each client's own keep their order. A turn of one request (turn
// time 0), and turns that only their count ends (turn time of an hour). A
// subscriber sees the changes in the order they ran.
TEST_F(CoordinatorTest, WaitingClientsAreServedInTurns)
{
    struct Case
    {
        bool longTurns;
        std::vector<int> sent;  // requests of clients a, b, c, ... in that order
        std::string ran;        // "a1-64" stands for a1 ... a64
    };
    const std::string lastOfTurn = std::to_string(MessageCoordinator::kTurnRequests);
    const std::string more = std::to_string(MessageCoordinator::kTurnRequests + 2);
    const Case cases[] = {
        {false, {4, 2, 1}, "a1 b1 c1 a2 b2 a3 a4"},
        {false, {3}, "a1 a2 a3"},
        {false, {1, 3}, "a1 b1 b2 b3"},
        {false, {2, 0, 2}, "a1 c1 a2 c2"},
        {true, {4, 2, 1}, "a1 a2 a3 a4 b1 b2 c1"},
        {true,
         {MessageCoordinator::kTurnRequests + 2, 2},
         "a1-" + lastOfTurn + " b1 b2 a" + std::to_string(MessageCoordinator::kTurnRequests + 1) +
             " a" + more},
    };
    RecordingClient watcher("watcher");
    ASSERT_TRUE(exchange(watcher, "OPEN /T\r\n", "o- /T\r\n"));
    for (const Case& c : cases) {
        coordinator_->setTurnTime(c.longTurns ? std::chrono::hours(1)
                                              : std::chrono::microseconds(0));
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> entered;
        tree_.hook->setAction([&] {
            entered.set_value();
            released.wait();
        });
        RecordingClient busy("busy");
        busy.receive("CALL /HOOK:run()\r\n");
        entered.get_future().wait();
        tree_.hook->setAction(nullptr);

        std::vector<std::unique_ptr<RecordingClient>> clients;
        for (std::size_t k = 0; k < c.sent.size(); ++k) {
            clients.push_back(std::make_unique<RecordingClient>());
            std::string lines;
            for (int i = 1; i <= c.sent[k]; ++i) {
                lines += "SET /T.Text=" + std::string(1, static_cast<char>('a' + k)) +
                         std::to_string(i) + "\r\n";
            }
            clients.back()->receive(lines.c_str());
        }
        std::string expected;
        std::istringstream words(c.ran);
        for (std::string word; words >> word;) {
            const std::size_t dash = word.find('-');
            const int first = std::stoi(word.substr(1, dash));
            const int last = dash == std::string::npos ? first : std::stoi(word.substr(dash + 1));
            for (int i = first; i <= last; ++i) {
                expected += "CHG /T.Text=" + word.substr(0, 1) + std::to_string(i) + "\r\n";
            }
        }
        watcher.clearText();
        release.set_value();
        EXPECT_TRUE(watcher.waitForText(expected)) << c.ran << ": " << watcher.text();
        EXPECT_TRUE(busy.waitForText("mO /HOOK:run=\r\n"));
    }
}

// A client is bound to the processor that has its request and to no other
// while it runs: its next one waits for its end, so no request of it can
// reach another processor ahead of an earlier one.
TEST_F(CoordinatorTest, AClientStaysBoundWhileItsQueuedRequestsRun)
{
    std::promise<void> firstEntered;
    std::promise<void> secondEntered;
    std::promise<void> releaseFirst;
    std::promise<void> releaseSecond;
    std::shared_future<void> firstReleased = releaseFirst.get_future().share();
    std::shared_future<void> secondReleased = releaseSecond.get_future().share();
    int calls = 0;
    tree_.hook->setAction([&] {
        if (++calls == 1) {
            firstEntered.set_value();
            firstReleased.wait();
        } else {
            secondEntered.set_value();
            secondReleased.wait();
        }
    });
    RecordingClient a;
    CommandProcessorPool* pool = coordinator_->getCommandProcessorPool();
    CommandProcessor* bound = nullptr;
    a.receive("CALL /HOOK:run()\r\nCALL /HOOK:run()\r\n");
    firstEntered.get_future().wait();
    releaseFirst.set_value();
    secondEntered.get_future().wait();
    EXPECT_TRUE(pool->clientHasAssignedProcessor(&a, &bound));
    releaseSecond.set_value();
    EXPECT_TRUE(a.waitForText("mO /HOOK:run=\r\nmO /HOOK:run=\r\n")) << a.text();
    // Given back once its last request has ended.
    EXPECT_TRUE(waitUntil([&] { return !pool->clientHasAssignedProcessor(&a, &bound); }));
    tree_.hook->setAction(nullptr);
}

TEST(MessageCoordinatorLifecycle, RequestQueuedBeforeStartIsServedAndLaterOnesPromptly)
{
    FixtureTree tree;
    MessageCoordinator* coordinator = MessageCoordinator::GetInstance();
    NotificationGenerator::getInstance()->setMessageCoordinator(coordinator);
    ProtocolClient::messageCoordinatorInstance = coordinator;
    // A lost wake-up leaves a request waiting for the thread's time-out,
    // which outlasts the test's patience here.
    coordinator->setIdleWaitMs(kHourMs);
    {
        RecordingClient early;
        early.receive("GET /T\r\n");
        ASSERT_EQ(coordinator->start(), 0);
        EXPECT_TRUE(early.waitForText(kChildrenOfT)) << early.text();
        for (int i = 0; i < 5; ++i) {
            early.clearText();
            early.receive("GET /T\r\n");
            ASSERT_TRUE(early.waitForText(kChildrenOfT)) << i << ": " << early.text();
        }
    }
    MessageCoordinator::destroy();
    NotificationGenerator::getInstance()->reset();
    ProtocolClient::messageCoordinatorInstance = nullptr;
}

TEST(MessageCoordinatorLifecycle, DestroyWithoutInstanceAndStartStop)
{
    MessageCoordinator::destroy();
    MessageCoordinator::destroy();
    for (int i = 0; i < 3; ++i) {
        MessageCoordinator* coordinator = MessageCoordinator::GetInstance();
        ASSERT_EQ(coordinator->start(), 0);
        EXPECT_EQ(coordinator->stop(), 0);
        EXPECT_EQ(coordinator->stop(), -1);
        MessageCoordinator::destroy();
    }
}

}  // namespace
