// The protocol client against the fake daemon: the lines it sends, the
// callbacks the daemon's lines give, and what a lost connection leaves.
#include "PanelTestSupport.h"
#include "frontpanel/protocol/Bx3Manager.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

Bx3Manager* manager()
{
    return Bx3Manager::instance();
}

// Advances the signature counter by `count` requests nobody answers.
void skipSignatures(RecordingSink& sink, FakeBx3Daemon& daemon, int count)
{
    daemon.setAnswering(false);
    for (int i = 0; i < count; ++i) {
        sink.get(QStringLiteral("/SKIP.x"));
    }
    ASSERT_TRUE(daemon.waitForLines(count)) << daemon.lines().size() << " of " << count;
    daemon.clearLines();
}

}  // namespace

TEST(Bx3ManagerNoDaemonTest, RetriesEverySecondAndGivesUpWaitingAfterThirtySeconds)
{
    // The real periods; nothing listens on the port.
    Bx3Manager::reset();
    LogCapture log(true);
    QSignalSpy elapsed(manager(), &Bx3Manager::timer30sElapsed);
    QElapsedTimer clock;
    clock.start();
    manager()->connectToServer();
    ASSERT_TRUE(processEventsUntil([&] { return !elapsed.isEmpty(); },
                                   Bx3Manager::kConnectTimeoutMs + kTestWaitMs));
    const qint64 waited = clock.elapsed();
    const int attempts = log.count(QStringLiteral("wire: attempt"));
    EXPECT_GE(waited, 29900);
    // The first attempt, then one per tick: never more than the ticks of the
    // time waited (a coarse timer may fire 5 % early). A busy event loop
    // misses ticks, so fewer only bound it loosely: one every two seconds.
    EXPECT_LE(attempts, 2 + static_cast<int>(waited / 950)) << waited << " ms";
    EXPECT_GE(attempts, static_cast<int>(waited / 2000)) << waited << " ms";
    EXPECT_EQ(log.count(QStringLiteral("Connecting to 127.0.0.1:6107 ...")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Reconnecting to 127.0.0.1:6107 ...")), 0);
    // Looks for 2.5 s for a second time-out, which must not come.
    QTest::qWait(2500);
    EXPECT_EQ(elapsed.size(), 1);
    Bx3Manager::reset();
}

TEST_F(Bx3Test, SignedRequestsCountFromZeroAndWrapAfter9999)
{
    connect();
    RecordingSink sink;
    daemon_.setAnswering(false);
    sink.get(QStringLiteral("/A.x"));
    sink.set(QStringLiteral("/A.x"), QStringLiteral("1"));
    sink.call(QStringLiteral("/A:m"), QStringLiteral("p"));
    ASSERT_TRUE(daemon_.waitForLines(3));
    EXPECT_EQ(daemon_.lines(),
              (QStringList{"0000#GET /A.x\r\n", "0001#SET /A.x=1\r\n", "0002#CALL /A:m(p)\r\n"}));
    daemon_.clearLines();
    skipSignatures(sink, daemon_, 9996);
    sink.get(QStringLiteral("/A.x"));
    sink.get(QStringLiteral("/A.x"));
    ASSERT_TRUE(daemon_.waitForLines(2));
    EXPECT_EQ(takeRequests(), (QStringList{"9999#GET /A.x", "0000#GET /A.x"}));
}

TEST_F(Bx3Test, AnswersAroundTheWrapReachTheirOwnSinks)
{
    connect();
    RecordingSink skipper;
    skipSignatures(skipper, daemon_, 9998);
    RecordingSink first;
    RecordingSink second;
    RecordingSink third;
    first.get(QStringLiteral("/A.x"));
    second.get(QStringLiteral("/A.x"));
    third.get(QStringLiteral("/A.x"));
    ASSERT_TRUE(daemon_.waitForLines(3));
    const QStringList requests = takeRequests();
    ASSERT_EQ(requests, (QStringList{"9998#GET /A.x", "9999#GET /A.x", "0000#GET /A.x"}));
    daemon_.answer(requests[0], {"pw /A.x=1"});
    daemon_.answer(requests[1], {"pw /A.x=2"});
    daemon_.answer(requests[2], {"pw /A.x=3"});
    ASSERT_TRUE(processEventsUntil([&] { return !third.calls.isEmpty(); }));
    EXPECT_EQ(first.calls, QStringList{"received /A.x=1"});
    EXPECT_EQ(second.calls, QStringList{"received /A.x=2"});
    EXPECT_EQ(third.calls, QStringList{"received /A.x=3"});
    for (const char* signature : {"9998", "9999", "0"}) {
        EXPECT_EQ(log_.count(QStringLiteral("REMOVED unanswered signature: ") + signature), 0);
    }
}

TEST_F(Bx3Test, AnAnswerDropsTheOlderUnansweredRequests)
{
    connect();
    RecordingSink skipper;
    skipSignatures(skipper, daemon_, 10);
    RecordingSink unanswered;
    RecordingSink other;
    RecordingSink answered;
    unanswered.get(QStringLiteral("/A.x"));  // 0010
    other.get(QStringLiteral("/A.y"));       // 0011, its answer comes first
    answered.get(QStringLiteral("/A.z"));    // 0012
    ASSERT_TRUE(daemon_.waitForLines(3));
    daemon_.send(QStringLiteral("{0011\r\n}\r\n{0012\r\npr /A.z=7\r\n}\r\npr /A.z=8\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return !answered.calls.isEmpty(); }));
    // Looks for 50 ms for a second call of a sink.
    QTest::qWait(50);
    EXPECT_EQ(log_.count(QStringLiteral("REMOVED unanswered signature: 10")), 1);
    EXPECT_EQ(answered.calls, QStringList{"received /A.z=7"});
    EXPECT_TRUE(unanswered.calls.isEmpty());
    EXPECT_TRUE(other.calls.isEmpty());
}

TEST_F(Bx3Test, ALineIsHandledOnlyOnceItsLineEndHasCome)
{
    connect();
    RecordingSink sink;
    daemon_.setAnswering(false);
    sink.get(QStringLiteral("/A.x"));
    ASSERT_TRUE(daemon_.waitForLines(1));
    daemon_.send(QStringLiteral("{0000\r\npw /A.x=ab"));
    // Looks for 100 ms, then 50 ms, for a line handled before its end came.
    QTest::qWait(100);
    EXPECT_TRUE(sink.calls.isEmpty());
    daemon_.send(QStringLiteral("c\r"));
    QTest::qWait(50);
    EXPECT_TRUE(sink.calls.isEmpty());
    daemon_.send(QStringLiteral("\n}\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return !sink.calls.isEmpty(); }));
    EXPECT_EQ(sink.calls, QStringList{"received /A.x=abc"});
}

TEST_F(Bx3Test, ValuesArriveUnescapedAndWhole)
{
    connect();
    RecordingSink sink;
    sink.open(QStringLiteral("/X"));
    const QString longValue(5000, QLatin1Char('v'));
    daemon_.send(QStringLiteral("CHG /X.v=a\\)b\\\\c\r\nCHG /X.w=t\\tn\\qe\\\r\n") +
                 QStringLiteral("CHG /X.long=") + longValue + QStringLiteral("\\(\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return sink.calls.size() == 3; }));
    EXPECT_EQ(sink.calls[0], "changed /X.v=a)b\\c");
    EXPECT_EQ(sink.calls[1], "changed /X.w=t\tn\\qe\\");
    EXPECT_EQ(sink.calls[2], "changed /X.long=" + longValue + "(");
}

TEST_F(Bx3Test, ChildNotificationsReachTheParentsSubscribers)
{
    connect();
    RecordingSink presets;
    RecordingSink root;
    RecordingSink elsewhere;
    presets.open(QStringLiteral("/MEDIA/PRESET"));
    root.open(QStringLiteral("/"));
    elsewhere.open(QStringLiteral("/MEDIA"));
    daemon_.send(
        QStringLiteral("DEL /MEDIA/PRESET/Evening\r\nNEW /MEDIA/PRESET/Morning\r\nNEW /X\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return !root.calls.isEmpty(); }));
    EXPECT_EQ(presets.calls,
              (QStringList{"removed /MEDIA/PRESET Evening", "added /MEDIA/PRESET Morning"}));
    EXPECT_EQ(root.calls, QStringList{"added / X"});
    EXPECT_TRUE(elsewhere.calls.isEmpty());
}

// Properties and nodes that come and go under what sinks opened: a
// property's NEW is a value, its DEL says the value is gone; a deleted node
// is opened again when it comes back (the daemon forgot its subscription),
// as is a node whose OPEN the daemon refused. Lines that make no sense
// reach nobody.
TEST_F(Bx3Test, PropertiesAndNodesThatComeAndGoReachTheirSubscribers)
{
    connect();
    RecordingSink port;   // opened the port's node only
    RecordingSink layer;  // opened the layer and one port below it
    RecordingSink board;  // opened a node deeper down
    port.open(QStringLiteral("/L/P1"));
    layer.open(QStringLiteral("/L"));
    layer.open(QStringLiteral("/L/P1"));
    board.open(QStringLiteral("/L/P1/S"));
    ASSERT_TRUE(daemon_.waitForLines(3));
    takeRequests();
    const struct
    {
        const char* lines;
        QStringList port;
        QStringList layer;
        QStringList board;
        QStringList requests;
    } cases[] = {
        {"NEW pr /L/P1.a=1", {"changed /L/P1.a=1"}, {"changed /L/P1.a=1"}, {}, {}},
        {"NEW pw /L/P1/S.b=x", {}, {}, {"changed /L/P1/S.b=x"}, {}},
        {"DEL pr /L/P1.a", {"gone /L/P1.a"}, {"gone /L/P1.a"}, {}, {}},
        {"DEL pw /L.c=stray", {}, {"gone /L.c"}, {}, {}},
        {"DEL /L/P1", {"node gone /L/P1"}, {"removed /L P1"}, {"node gone /L/P1"}, {}},
        {"NEW /L/P1",
         {"node back /L/P1"},
         {"added /L P1"},
         {"node back /L/P1"},
         {"OPEN /L/P1", "OPEN /L/P1/S"}},
        // Back without having gone: nothing to open again.
        {"NEW /L/P1", {"node back /L/P1"}, {"added /L P1"}, {"node back /L/P1"}, {}},
        {"NEW /L/P2\r\nDEL /L/P2", {}, {"added /L P2", "removed /L P2"}, {}, {}},
        // Nothing anyone opened, and lines without sense.
        {"NEW /ELSEWHERE/X\r\nDEL pr /ELSEWHERE.a\r\nNEW pr /L/P1.a\r\nNEW pr /L/P1\r\n"
         "DEL pr /L/P1\r\nDEL pr\r\nDEL\r\nNEW\r\nDEL /\r\nNEW /\r\nDEL L/P1\r\nDEL /L/",
         {},
         {},
         {},
         {}},
    };
    RecordingSink witness;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        for (RecordingSink* sink : {&port, &layer, &board, &witness}) {
            sink->calls.clear();
        }
        daemon_.send(QString::fromLatin1(c.lines) + QStringLiteral("\r\n"));
        // Every line before the witness's answer has been handled.
        witness.get(QStringLiteral("/W.x"));
        ASSERT_TRUE(processEventsUntil([&] { return !witness.calls.isEmpty(); }));
        // What the panel sent while handling them went out before this
        // second request: once the daemon has it, it has them all.
        witness.get(QStringLiteral("/W.y"));
        ASSERT_TRUE(processEventsUntil([&] { return witness.calls.size() == 2; }));
        EXPECT_EQ(port.calls, c.port);
        EXPECT_EQ(layer.calls, c.layer);
        EXPECT_EQ(board.calls, c.board);
        QStringList sent = withoutSignatures(takeRequests());
        sent.removeAll(QStringLiteral("GET /W.x"));
        sent.removeAll(QStringLiteral("GET /W.y"));
        EXPECT_EQ(sent, c.requests);
    }

    // An OPEN the daemon refuses is sent again when the node comes, or
    // when another sink opens it.
    RecordingSink early;
    daemon_.setError(QStringLiteral("/L/P3"), QStringLiteral("nE /L/P3 %E002: Not exists"));
    early.open(QStringLiteral("/L/P3"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return log_.count(QStringLiteral("wire: < nE /L/P3 %E002: Not exists")) == 1; }));
    takeRequests();
    daemon_.setError(QStringLiteral("/L/P3"), QString());
    daemon_.send(QStringLiteral("NEW /L/P3\r\n"));
    ASSERT_TRUE(daemon_.waitForLines(1));
    EXPECT_EQ(takeRequests(), QStringList{"OPEN /L/P3"});
    EXPECT_EQ(early.calls, QStringList{"node back /L/P3"});
    RecordingSink late;
    daemon_.setError(QStringLiteral("/L/P4"), QStringLiteral("nE /L/P4 %E002: Not exists"));
    early.open(QStringLiteral("/L/P4"));
    ASSERT_TRUE(processEventsUntil(
        [&] { return log_.count(QStringLiteral("wire: < nE /L/P4 %E002: Not exists")) == 1; }));
    takeRequests();
    daemon_.setError(QStringLiteral("/L/P4"), QString());
    late.open(QStringLiteral("/L/P4"));
    ASSERT_TRUE(daemon_.waitForLines(1));
    EXPECT_EQ(takeRequests(), QStringList{"OPEN /L/P4"});
}

TEST_F(Bx3Test, OneOpenAndOneCloseReachTheDaemonPerNode)
{
    connect();
    RecordingSink first;
    RecordingSink second;
    first.open(QStringLiteral("/N"));
    second.open(QStringLiteral("/N"));
    first.open(QStringLiteral("/N"));
    first.close(QStringLiteral("/N"));
    ASSERT_TRUE(daemon_.waitForLines(1));
    // Looks for 50 ms for a second line.
    QTest::qWait(50);
    EXPECT_EQ(takeRequests(), QStringList{"OPEN /N"});
    daemon_.send(QStringLiteral("CHG /N.a=1\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return !second.calls.isEmpty(); }));
    EXPECT_TRUE(first.calls.isEmpty());
    second.close(QStringLiteral("/N"));
    // A node nobody opened is still closed.
    second.close(QStringLiteral("/NEVER"));
    ASSERT_TRUE(daemon_.waitForLines(2));
    EXPECT_EQ(takeRequests(), (QStringList{"CLOSE /N", "CLOSE /NEVER"}));
    // Closed: a late notification finds nobody, a new open is sent again.
    daemon_.send(QStringLiteral("CHG /N.a=2\r\n"));
    // Looks for 100 ms for a call of the closed subscriber.
    QTest::qWait(100);
    EXPECT_EQ(second.calls, QStringList{"changed /N.a=1"});
    first.open(QStringLiteral("/N"));
    ASSERT_TRUE(daemon_.waitForLines(1));
    EXPECT_EQ(takeRequests(), QStringList{"OPEN /N"});
}

TEST_F(Bx3Test, ErrorAnswersAndOtherLinesGiveNoValue)
{
    daemon_.setError(QStringLiteral("/A.x"), QStringLiteral("pE /A.x %E002: Not exists"));
    daemon_.setValue(QStringLiteral("/A.y"), QStringLiteral("5"), false);
    daemon_.setChildren(QStringLiteral("/A"), {"B", "C"});
    connect();
    RecordingSink sink;
    sink.get(QStringLiteral("/A.x"));
    sink.call(QStringLiteral("/A:m"), QString());
    sink.get(QStringLiteral("/A"));
    sink.get(QStringLiteral("/A.y"));
    ASSERT_TRUE(processEventsUntil([&] { return sink.calls.size() == 4; }));
    EXPECT_EQ(sink.calls, (QStringList{"error /A.x: pE /A.x %E002: Not exists", "node /A/B",
                                       "node /A/C", "received /A.y=5"}));
}

TEST_F(Bx3Test, SetValuesAndCallParametersGoOutEscaped)
{
    connect();
    RecordingSink sink;
    daemon_.setAnswering(false);
    sink.set(QStringLiteral("/A.x"), QStringLiteral("a(b)#c%{d}\\e\tf"));
    sink.call(QStringLiteral("/A:m"), QStringLiteral("I1:-O2;(x)"));
    const QString longValue = QString(3000, QLatin1Char('x')) + QStringLiteral("()");
    sink.set(QStringLiteral("/A.long"), longValue);
    ASSERT_TRUE(daemon_.waitForLines(3));
    EXPECT_EQ(daemon_.lines(),
              (QStringList{"0000#SET /A.x=a\\(b\\)\\#c\\%\\{d\\}\\\\e\\tf\r\n",
                           "0001#CALL /A:m(I1:-O2;\\(x\\))\r\n",
                           "0002#SET /A.long=" + QString(3000, QLatin1Char('x')) + "\\(\\)\r\n"}));
}

TEST_F(Bx3Test, RequestsMadeWhileDisconnectedAreDropped)
{
    RecordingSink sink;
    sink.get(QStringLiteral("/A.x"));
    sink.open(QStringLiteral("/A"));
    connect();
    // The subscription made meanwhile reaches the daemon with the connection.
    ASSERT_TRUE(daemon_.waitForLines(1));
    // Looks for 50 ms for the dropped request.
    QTest::qWait(50);
    EXPECT_EQ(takeRequests(), QStringList{"OPEN /A"});
    sink.get(QStringLiteral("/A.x"));
    ASSERT_TRUE(daemon_.waitForLines(1));
    EXPECT_EQ(takeRequests(), QStringList{"0001#GET /A.x"});
}

TEST_F(Bx3Test, ALostConnectionClearsTheReaderAndReopensWhatStaysSubscribed)
{
    // A tick that finds an attempt still under way announces the next one
    // again: the real period leaves every attempt time to end.
    Bx3Manager::instance()->setPeriods(Bx3Manager::kReconnectPeriodMs, kConnectTimeoutMs);
    connect();
    RecordingSink stayer;  // never closes, as a slider on the screen
    RecordingSink waiting;
    stayer.open(QStringLiteral("/SLIDER"));
    daemon_.setAnswering(false);
    waiting.get(QStringLiteral("/A.x"));
    ASSERT_TRUE(daemon_.waitForLines(2));
    // Half an answer, then the connection goes.
    daemon_.send(QStringLiteral("{0000\r\npw /A.x=ha"));
    // Read: the frame's first line is handled, the rest waits for its end.
    ASSERT_TRUE(
        processEventsUntil([&] { return log_.count(QStringLiteral("wire: < {0000")) == 1; }));
    QSignalSpy states(manager(), &Bx3Manager::connectionStateChanged);
    daemon_.drop();
    daemon_.clearLines();
    ASSERT_TRUE(processEventsUntil([&] { return states.size() == 2; }));
    EXPECT_EQ(states[0].first().toBool(), false);
    EXPECT_EQ(states[1].first().toBool(), true);
    EXPECT_EQ(log_.count(QStringLiteral("Disonnected.")), 1);
    EXPECT_EQ(log_.count(QStringLiteral("Reconnecting to 127.0.0.1:6107 ...")), 1);
    EXPECT_EQ(log_.count(QStringLiteral("Connected.")), 2);
    ASSERT_TRUE(daemon_.waitForLines(1));
    EXPECT_EQ(takeRequests(), QStringList{"OPEN /SLIDER"});
    // The rest of the old line, and an answer under the old signature, are
    // nobody's.
    daemon_.send(QStringLiteral("lf\r\n{0000\r\npw /A.x=late\r\n}\r\n"));
    daemon_.send(QStringLiteral("CHG /SLIDER.v=3\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return !stayer.calls.isEmpty(); }));
    EXPECT_TRUE(waiting.calls.isEmpty());
    EXPECT_EQ(stayer.calls, QStringList{"changed /SLIDER.v=3"});
}

TEST_F(Bx3Test, ALossBeforeTheFirstTickIsAnnouncedOnce)
{
    Bx3Manager::instance()->setPeriods(1000, kConnectTimeoutMs);
    connect();
    daemon_.drop();
    ASSERT_TRUE(daemon_.waitForConnection(2));
    ASSERT_TRUE(processEventsUntil([&] { return log_.count(QStringLiteral("Connected.")) == 2; }));
    EXPECT_EQ(log_.count(QStringLiteral("Disonnected.")), 1);
    EXPECT_EQ(log_.count(QStringLiteral("Reconnecting to 127.0.0.1:6107 ...")), 1);
}

TEST_F(Bx3Test, TheTimeOutStartsAgainWithEveryLossOfTheConnection)
{
    manager()->setPeriods(kReconnectMs, kShortConnectTimeoutMs);
    QSignalSpy elapsed(manager(), &Bx3Manager::timer30sElapsed);
    connect();
    // A connection that a busy machine made later than the shortened time
    // had its time-out, rightly; the test counts from the connection on.
    const int beforeTheConnection = elapsed.size();
    // Looks for longer than the time-out, which the connection stopped.
    QTest::qWait(kShortConnectTimeoutMs + 200);
    EXPECT_EQ(elapsed.size(), beforeTheConnection);
    daemon_.refuse();
    daemon_.drop();
    ASSERT_TRUE(processEventsUntil([&] { return elapsed.size() == beforeTheConnection + 1; }))
        << elapsed.size() - beforeTheConnection << " time-outs after the loss";
    // Looks for longer than the time-out for a second one.
    QTest::qWait(kShortConnectTimeoutMs + 200);
    EXPECT_EQ(elapsed.size(), beforeTheConnection + 1);
}

TEST_F(Bx3Test, ADestroyedSinkHearsNothingMore)
{
    connect();
    daemon_.setAnswering(false);
    auto asking = std::make_unique<RecordingSink>();
    auto subscribed = std::make_unique<RecordingSink>();
    RecordingSink stays;
    asking->get(QStringLiteral("/A.x"));
    subscribed->open(QStringLiteral("/ONLY"));
    stays.open(QStringLiteral("/SHARED"));
    subscribed->open(QStringLiteral("/SHARED"));
    ASSERT_TRUE(daemon_.waitForLines(3));
    const QString request = daemon_.requests().first();
    daemon_.clearLines();
    asking.reset();
    subscribed.reset();
    // The node left without subscribers is closed, the shared one stays.
    ASSERT_TRUE(daemon_.waitForLines(1));
    // Looks for 50 ms for a second line.
    QTest::qWait(50);
    EXPECT_EQ(takeRequests(), QStringList{"CLOSE /ONLY"});
    daemon_.answer(request, {"pw /A.x=1"});
    daemon_.send(QStringLiteral("CHG /ONLY.a=1\r\nCHG /SHARED.a=2\r\n"));
    ASSERT_TRUE(processEventsUntil([&] { return !stays.calls.isEmpty(); }));
    EXPECT_EQ(stays.calls, QStringList{"changed /SHARED.a=2"});
}

// Destroys another sink of the same node from inside its notification.
class DestroyingSink : public RecordingSink
{
public:
    void propertyChanged(const QString& path, const QString& value) override
    {
        RecordingSink::propertyChanged(path, value);
        victim.reset();
    }
    std::unique_ptr<RecordingSink> victim;
};

TEST_F(Bx3Test, ASinkDestroyedDuringANotificationIsNotCalled)
{
    connect();
    DestroyingSink first;
    DestroyingSink second;
    // Whichever is called first destroys the other's victim and its own;
    // the victims themselves are never called after they are gone.
    first.victim = std::make_unique<RecordingSink>();
    second.victim = std::make_unique<RecordingSink>();
    first.open(QStringLiteral("/N"));
    second.open(QStringLiteral("/N"));
    first.victim->open(QStringLiteral("/N"));
    second.victim->open(QStringLiteral("/N"));
    daemon_.send(QStringLiteral("CHG /N.a=1\r\n"));
    ASSERT_TRUE(
        processEventsUntil([&] { return !first.calls.isEmpty() && !second.calls.isEmpty(); }));
    EXPECT_EQ(first.victim, nullptr);
    EXPECT_EQ(second.victim, nullptr);
}

TEST_F(Bx3Test, TheConnectionIsClosedWhenTheClientEnds)
{
    connect();
    Bx3Manager::reset();
    EXPECT_EQ(log_.count(QStringLiteral("Connection closed.")), 1);
    EXPECT_TRUE(processEventsUntil([&] { return !daemon_.isConnected(); }));
    EXPECT_EQ(Bx3Manager::existingInstance(), nullptr);
}

// Lines that take long to handle are handled in slices of time, in their
// order, and what was queued meanwhile (a key) is handled between two
// slices, not after the last line.
TEST_F(Bx3Test, ALongRunOfLinesLetsQueuedEventsInBetweenInItsOrder)
{
    connect();
    // Each line costs 2 ms to handle: 40 of them, four slices' worth.
    class SlowSink : public RecordingSink
    {
    public:
        void childAdded(const QString& node, const QString& child) override
        {
            if (calls.isEmpty()) {
                QTimer::singleShot(0, [this] { handledBefore = calls.size(); });
            }
            QElapsedTimer spent;
            spent.start();
            while (!spent.hasExpired(2)) {
            }
            RecordingSink::childAdded(node, child);
        }
        int handledBefore = -1;
    };
    SlowSink sink;
    sink.open(QStringLiteral("/MEDIA/PRESET"));
    QSignalSpy bursts(manager(), &Bx3Manager::burstHandled);
    QString lines;
    QStringList expected;
    for (int n = 1; n <= 40; ++n) {
        lines += QStringLiteral("NEW /MEDIA/PRESET/P%1\r\n").arg(n);
        expected.append(QStringLiteral("added /MEDIA/PRESET P%1").arg(n));
    }
    daemon_.send(lines);
    ASSERT_TRUE(processEventsUntil([&] { return sink.calls.size() == 40; }));
    EXPECT_EQ(sink.calls, expected);
    EXPECT_GT(sink.handledBefore, 0);
    EXPECT_LT(sink.handledBefore, 40);
    EXPECT_GE(bursts.size(), 2);
}

TEST(Bx3NodeOfPathTest, IsTheTextBeforeTheFirstDot)
{
    EXPECT_EQ(bx3NodeOfPath("/MEDIA/XP/VIDEO.DestinationPortStatus"), "/MEDIA/XP/VIDEO");
    EXPECT_EQ(bx3NodeOfPath("/.PartNumber"), "/");
    EXPECT_EQ(bx3NodeOfPath("/MEDIA/PORTS/VIDEO/I5/STATUS.*"), "/MEDIA/PORTS/VIDEO/I5/STATUS");
    EXPECT_EQ(bx3NodeOfPath("/MEDIA"), "/MEDIA");
}
