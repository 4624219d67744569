// A request that waits (for a board that answers slowly, for the end of a
// beep) holds only its own controller: another one is answered meanwhile,
// and the waiting one gets its answers later, in its own order. A backlog
// whose controller has hung up is not run any more.
#include "DaemonPeers.h"
#include "DaemonSession.h"
#include "LineReader.h"
#include "app/BuzzerNode.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The slowness of the board's answers: long enough for the other controller
// to be answered kAnsweredMeanwhile times on a loaded machine, and 2.5 s
// short of the 5 s after which the daemon gives up on a board.
constexpr int kSlowBoardMs = 2500;
// Another controller's requests answered while one waits: before, none
// (one, when it came before the wait began).
constexpr int kAnsweredMeanwhile = 2;

class WaitingRequestsTest : public DaemonSession
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startAndConnect()); }

    // The session's controller asks GET /SYS.GitHash, one after the other,
    // until the waiting controller's first line comes: how many were
    // answered before it. The line is left in *first (empty when none came).
    int answeredWhileWaiting(LineReader& waiting, std::string* first)
    {
        const std::string hash = client_->ask("GET /SYS.GitHash");
        int answered = 0;
        first->clear();
        const auto deadline = Clock::now() + std::chrono::milliseconds(Bx3Client::kReplyPatienceMs);
        while (!waiting.next(first, 0) && Clock::now() < deadline) {
            EXPECT_EQ(client_->ask("GET /SYS.GitHash"), hash);
            ++answered;
        }
        return answered;
    }
    void seatOperational(const std::string& slot)
    {
        ASSERT_EQ(chassis().send("seat " + slot + " IB"), "ok");
        ASSERT_TRUE(
            waitFor("GET /SYS/" + slot + ".Status", "pr /SYS/" + slot + ".Status=Operational"))
            << client_->ask("GET /SYS/" + slot + ".Status");
    }
};

TEST_F(WaitingRequestsTest, ABoardThatAnswersSlowlyHoldsOnlyTheControllerThatAsksIt)
{
    ASSERT_NO_FATAL_FAILURE(seatOperational("IB2"));
    const std::string mounted = "GET /SYS/IB2/MNT/MANAGEMENT/UID.ProductName";
    const std::string product = client_->ask(mounted);
    ASSERT_EQ(product.rfind("pr /SYS/IB2/MNT/MANAGEMENT/UID.ProductName=", 0), 0u) << product;
    const std::string hash = client_->ask("GET /SYS.GitHash");
    ASSERT_EQ(chassis().send("board IB2 slow " + std::to_string(kSlowBoardMs)), "ok");

    // Its second request waits for its first.
    std::unique_ptr<TcpTestPeer> asking = core_.connect();
    ASSERT_TRUE(asking->isConnected());
    const auto sent = Clock::now();
    ASSERT_TRUE(asking->send(mounted + "\r\nGET /SYS.GitHash\r\n"));
    LineReader reader(*asking);
    std::string line;
    EXPECT_GE(answeredWhileWaiting(reader, &line), kAnsweredMeanwhile);
    EXPECT_EQ(line, product);
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(kSlowBoardMs));
    ASSERT_TRUE(reader.next(&line));
    EXPECT_EQ(line, hash);
    ASSERT_EQ(chassis().send("board IB2 slow 0"), "ok");
}

TEST_F(WaitingRequestsTest, ABeepHoldsOnlyTheControllerThatAsksIt)
{
    const std::string hash = client_->ask("GET /SYS.GitHash");
    // The daemon's own beep at start-up counts too.
    const std::string on = "input /dev/input/event0 snd bell 1";
    const std::string off = "input /dev/input/event0 snd bell 0";
    const size_t beeps = core_.transactions(on).size();
    std::unique_ptr<TcpTestPeer> beeping = core_.connect();
    ASSERT_TRUE(beeping->isConnected());
    const auto sent = Clock::now();
    ASSERT_TRUE(beeping->send("CALL /SYS/CECU/BUZZER:beep()\r\nGET /SYS.GitHash\r\n"));
    // Once the bell is on, the beep has begun: a GET of the other controller
    // is answered before the beep, not after it.
    ASSERT_TRUE(awaitCount(
        "the bell on", [&] { return core_.transactions(on).size(); }, beeps + 1));
    EXPECT_EQ(client_->ask("GET /SYS.GitHash"), hash);
    LineReader reader(*beeping);
    std::string line;
    const bool beepAnsweredFirst = reader.next(&line, 0);
    EXPECT_FALSE(beepAnsweredFirst) << "the beep was answered first: " << line;
    // Answered after the beep.
    if (!beepAnsweredFirst) {
        ASSERT_TRUE(reader.next(&line));
    }
    EXPECT_EQ(line, "mO /SYS/CECU/BUZZER:beep=");
    EXPECT_GE(Clock::now() - sent, std::chrono::milliseconds(BuzzerNode::kBeepMs));
    ASSERT_TRUE(reader.next(&line));
    EXPECT_EQ(line, hash);
    EXPECT_EQ(core_.transactions(on).size(), beeps + 1);
    EXPECT_EQ(core_.transactions(off).size(), beeps + 1);
}

// A controller sends a backlog of slow requests, each second one a SET of
// the device label, and hangs up; the label another controller sets
// afterwards stays.
class HungUpBacklogTest : public WaitingRequestsTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(HungUpBacklogTest, TheRequestsOfAControllerThatHungUpAreNotRun)
{
    const bool readsFirst = GetParam();
    constexpr int kPairs = 200;
    const std::string label = "pw /MANAGEMENT/LABEL.DeviceLabel=";
    std::string backlog;
    for (int i = 0; i < kPairs; ++i) {
        backlog += "GET /MANAGEMENT/ETHERNET/*.*\r\nSET /MANAGEMENT/LABEL.DeviceLabel=backlog" +
                   std::to_string(i) + "\r\n";
    }
    std::unique_ptr<TcpTestPeer> busy = core_.connect();
    ASSERT_TRUE(busy->isConnected());
    ASSERT_TRUE(busy->send(backlog));
    LineReader reader(*busy);
    std::string line;
    // Its first SET ran: the backlog is in the daemon.
    while (reader.next(&line) && line.rfind(label, 0) != 0) {
    }
    ASSERT_EQ(line, label + "backlog0");
    if (readsFirst) {
        // What came so far is read: the close is a plain one, and the
        // daemon's next write to it fails. Only what the socket holds now:
        // reading on while replies keep coming would wait out the backlog.
        int held = 0;
        ASSERT_EQ(ioctl(busy->fd(), FIONREAD, &held), 0);
        std::vector<char> bytes(static_cast<size_t>(held));
        for (size_t got = 0; got < bytes.size();) {
            const ssize_t part = recv(busy->fd(), bytes.data() + got, bytes.size() - got, 0);
            ASSERT_GT(part, 0);
            got += static_cast<size_t>(part);
        }
    }
    // Unread replies make the close a reset. Once the daemon has let the
    // connection go, no request of it is in work or still to come.
    ASSERT_TRUE(closeAndAwaitRelease(core_, *busy));
    // Had the backlog been run on, the connection would have been let go
    // only after its last request.
    EXPECT_NE(client_->ask("GET /MANAGEMENT/LABEL.DeviceLabel"),
              label + "backlog" + std::to_string(kPairs - 1));

    EXPECT_EQ(client_->ask("SET /MANAGEMENT/LABEL.DeviceLabel=after"), label + "after");
    EXPECT_EQ(client_->ask("GET /MANAGEMENT/LABEL.DeviceLabel"), label + "after");
}

INSTANTIATE_TEST_SUITE_P(HangUps, HungUpBacklogTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& hangUp) {
                             return hangUp.param ? std::string("AfterReadingItsReplies")
                                                 : std::string("WithRepliesUnread");
                         });

}  // namespace
