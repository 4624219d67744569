#include "runtime/TcpServerThread.h"

#include "runtime/TcpClientAcceptor.h"
#include "runtime/TcpClientHandler.h"
#include "runtime/TcpStream.h"
#include "support/ReturnsInTime.h"
#include "support/TcpTestPeer.h"
#include "support/ThreadState.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counts what the server thread does with its clients.
struct Counters
{
    std::atomic<int> live{0};
    std::atomic<int> passes{0};
    std::atomic<int> selectorErrors{0};
    std::atomic<bool> holdClients{false};
    std::atomic<int> lost{0};
    std::atomic<int> closed{0};
    // A client that reads "hold" keeps the server thread until released.
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};
    // What the clients read, in the server's order ("closed": an end).
    std::mutex orderMutex;
    std::vector<std::string> order;

    void note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(orderMutex);
        order.push_back(what);
    }
};

// Answers every chunk with "echo:" and the chunk.
class EchoClient : public TcpClientHandler
{
public:
    EchoClient(TcpStream* stream, Counters* counters) : TcpClientHandler(stream), c_(counters)
    {
        ++c_->live;
    }
    ~EchoClient() override { --c_->live; }

    bool isRemovable() override { return !c_->holdClients && TcpClientHandler::isRemovable(); }
    Input processIncomingData() override
    {
        char buffer[256];
        int n = 0;
        const Input input = readStream(buffer, sizeof buffer, &n);
        if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == "hold") {
            c_->holding = true;
            EXPECT_TRUE(waitUntil([&] { return c_->released.load(); }));
            return input;
        }
        if (n > 0) {
            c_->note(std::string(buffer, static_cast<std::size_t>(n)));
            const std::string reply = "echo:" + std::string(buffer, static_cast<std::size_t>(n));
            EXPECT_EQ(getStream()->writeAll(reply.data(), static_cast<unsigned int>(reply.size())),
                      static_cast<int>(reply.size()));
        }
        if (input == Input::Closed) {
            c_->note("closed");
            ++c_->closed;
        }
        return input;
    }
    void connectionLost() override { ++c_->lost; }
    void handler() override { ++c_->passes; }

private:
    Counters* c_;
};

class EchoAcceptor : public TcpClientAcceptor
{
public:
    explicit EchoAcceptor(Counters* counters) : c_(counters) {}
    TcpClientHandler* getNewClient() override
    {
        TcpStream* stream = acceptConnection();
        return stream == nullptr ? nullptr : new EchoClient(stream, c_);
    }

private:
    Counters* c_;
};

class EchoServer : public TcpServerThread
{
public:
    static constexpr unsigned int kSelectTimeoutMs = 50;
    explicit EchoServer(Counters* counters)
        : TcpServerThread("EchoServer", 0, kSelectTimeoutMs), c_(counters)
    {}

protected:
    void handleSelectorError() override { ++c_->selectorErrors; }

private:
    Counters* c_;
};

class TcpServerThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(wide_.open(0, nullptr), 0);
        ASSERT_EQ(single_.open(0, nullptr), 0);
        ASSERT_EQ(server_.addHandler(&wide_, 3), 0);
        ASSERT_EQ(server_.addHandler(&single_, 1), 0);
        ASSERT_EQ(server_.start(), 0);
    }
    void TearDown() override { server_.stop(); }

    Counters counters_;
    EchoAcceptor wide_{&counters_};
    EchoAcceptor single_{&counters_};
    EchoServer server_{&counters_};
};

TEST_F(TcpServerThreadTest, ServesTheClientsOfEveryListener)
{
    TcpTestPeer peers[4];
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(peers[i].connectTo(wide_.getPort()));
    }
    ASSERT_TRUE(peers[3].connectTo(single_.getPort()));
    for (int i = 0; i < 4; ++i) {
        const std::string text = "client" + std::to_string(i);
        ASSERT_TRUE(peers[i].send(text));
        EXPECT_EQ(peers[i].receive(static_cast<unsigned int>(5 + text.size())), "echo:" + text);
    }
    EXPECT_EQ(counters_.live, 4);
    EXPECT_EQ(counters_.selectorErrors, 0);
}

TEST_F(TcpServerThreadTest, AConnectionBeyondTheLimitIsResetUntilASlotFrees)
{
    TcpTestPeer first;
    ASSERT_TRUE(first.connectTo(single_.getPort()));
    ASSERT_TRUE(first.send("a"));
    ASSERT_EQ(first.receive(6), "echo:a");

    TcpTestPeer second;
    ASSERT_TRUE(second.connectTo(single_.getPort()));
    bool reset = false;
    ASSERT_TRUE(second.waitForEnd(&reset));
    EXPECT_TRUE(reset);
    EXPECT_EQ(counters_.live, 1);

    // Once the first has closed and been removed, the next is served.
    first.close();
    ASSERT_TRUE(waitUntil([&] { return counters_.live == 0; }));
    TcpTestPeer third;
    ASSERT_TRUE(third.connectTo(single_.getPort()));
    ASSERT_TRUE(third.send("c"));
    EXPECT_EQ(third.receive(6), "echo:c");
}

TEST_F(TcpServerThreadTest, APeerThatClosesIsRemovedWithoutWaitingForTheTimeOut)
{
    TcpTestPeer peer;
    ASSERT_TRUE(peer.connectTo(wide_.getPort()));
    ASSERT_TRUE(waitUntil([&] { return counters_.live == 1; }));
    peer.shutdownWrite();
    EXPECT_TRUE(waitUntil([&] { return counters_.live == 0; }));
}

TEST_F(TcpServerThreadTest, AClosedClientThatIsNotRemovableDoesNotSpinTheLoop)
{
    counters_.holdClients = true;
    TcpTestPeer peer;
    ASSERT_TRUE(peer.connectTo(wide_.getPort()));
    ASSERT_TRUE(waitUntil([&] { return counters_.live == 1; }));
    peer.close();

    // Readable for good but kept: the loop must still sleep in its waits.
    // It is counted over 500 ms, or however long a busy machine makes them:
    // a pass of 50 ms each, where a spinning loop makes many thousands.
    const auto start = std::chrono::steady_clock::now();
    const int before = counters_.passes;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int passes = counters_.passes - before;
    const auto looked = std::chrono::steady_clock::now() - start;
    EXPECT_LT(
        passes,
        20 + 4 * static_cast<int>(looked / std::chrono::milliseconds(EchoServer::kSelectTimeoutMs)))
        << passes << " passes in "
        << std::chrono::duration_cast<std::chrono::milliseconds>(looked).count() << " ms";
    EXPECT_EQ(counters_.live, 1);

    counters_.holdClients = false;
    EXPECT_TRUE(waitUntil([&] { return counters_.live == 0; }));
}

// A peer that is gone is told as soon as the kernel knows: a reset of an
// open connection at its read, and one after the peer had closed its side
// (its handler keeping the connection meanwhile) at the wait, which still
// watches such a connection for its end.
TEST_F(TcpServerThreadTest, APeerThatResetsIsToldLostWhetherOrNotItHadClosedItsSide)
{
    counters_.holdClients = true;
    for (const bool closedFirst : {false, true}) {
        SCOPED_TRACE(closedFirst ? "closed its side first" : "reset at once");
        const int before = counters_.lost;
        const int closedBefore = counters_.closed;
        TcpTestPeer peer;
        ASSERT_TRUE(peer.connectTo(wide_.getPort()));
        ASSERT_TRUE(peer.send("a"));
        ASSERT_EQ(peer.receive(6), "echo:a");
        if (closedFirst) {
            peer.shutdownWrite();
            ASSERT_TRUE(waitUntil([&] { return counters_.closed == closedBefore + 1; }));
        }
        // A closed side is no end of the connection.
        EXPECT_EQ(counters_.lost, before);
        peer.reset();
        EXPECT_TRUE(waitUntil([&] { return counters_.lost == before + 1; }));
    }
    counters_.holdClients = false;
    EXPECT_TRUE(waitUntil([&] { return counters_.live == 0; }));
}

// The kernel has taken everything the peer sent, its end too.
bool deliveredAll(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_unacked == 0 &&
           info.tcpi_state != TCP_FIN_WAIT1;
}

// Of what one wait finds, a connection's end goes before the others' input:
// what a peer sent after another hung up is handled once that is known,
// whatever the order of the clients.
TEST_F(TcpServerThreadTest, AHangUpGoesBeforeTheInputOfOthersInTheSameWait)
{
    TcpTestPeer holder;
    TcpTestPeer sender;
    TcpTestPeer leaving;
    for (TcpTestPeer* peer : {&holder, &sender, &leaving}) {
        ASSERT_TRUE(peer->connectTo(wide_.getPort()));
    }
    ASSERT_TRUE(waitUntil([&] { return counters_.live == 3; }));
    ASSERT_TRUE(holder.send("hold"));
    ASSERT_TRUE(waitUntil([&] { return counters_.holding.load(); }));

    // Both arrive while the server thread is held: its next wait has both.
    leaving.shutdownWrite();
    ASSERT_TRUE(sender.send("a"));
    ASSERT_TRUE(waitUntil([&] { return deliveredAll(leaving.fd()) && deliveredAll(sender.fd()); }));
    counters_.released = true;
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard<std::mutex> lock(counters_.orderMutex);
        return counters_.order.size() == 2;
    }));
    std::lock_guard<std::mutex> lock(counters_.orderMutex);
    EXPECT_EQ(counters_.order, (std::vector<std::string>{"closed", "a"}));
}

TEST(TcpServerThread, HandlersComeAndGo)
{
    Counters counters;
    EchoServer server(&counters);
    EchoAcceptor notListening(&counters);
    EXPECT_EQ(server.addHandler(&notListening, 1), -1);

    EchoAcceptor acceptor(&counters);
    ASSERT_EQ(acceptor.open(0, nullptr), 0);
    ASSERT_EQ(server.addHandler(&acceptor, 2), 0);
    ASSERT_EQ(server.start(), 0);
    TcpTestPeer peer;
    ASSERT_TRUE(peer.connectTo(acceptor.getPort()));
    ASSERT_TRUE(peer.send("x"));
    ASSERT_EQ(peer.receive(6), "echo:x");
    ASSERT_EQ(server.stop(), 0);

    // Removing the handler deletes its clients; the acceptor stays ours.
    EXPECT_EQ(server.removeHandler(&acceptor), 0);
    EXPECT_EQ(counters.live, 0);
    EXPECT_TRUE(acceptor.isValid());
    EXPECT_TRUE(peer.waitForEnd());
}

TEST(TcpServerThread, DestructionDeletesTheClients)
{
    Counters counters;
    EchoAcceptor acceptor(&counters);
    ASSERT_EQ(acceptor.open(0, nullptr), 0);
    TcpTestPeer peer;
    {
        EchoServer server(&counters);
        ASSERT_EQ(server.addHandler(&acceptor, 2), 0);
        ASSERT_EQ(server.start(), 0);
        ASSERT_TRUE(peer.connectTo(acceptor.getPort()));
        ASSERT_TRUE(waitUntil([&] { return counters.live == 1; }));
        server.stop();
    }
    EXPECT_EQ(counters.live, 0);
    EXPECT_TRUE(peer.waitForEnd());
}

}  // namespace

namespace {

// An idle server sits in a wait longer than any test waits; stopping it
// must cut that short.
class SlowServer : public TcpServerThread
{
public:
    static constexpr unsigned int kSelectTimeoutMs = 3600 * 1000;
    SlowServer() : TcpServerThread("SlowServer", 0, kSelectTimeoutMs) {}

protected:
    void handleSelectorError() override {}
};

TEST(TcpServerThread, StopCutsAnIdleWaitShort)
{
    Counters counters;
    EchoAcceptor acceptor(&counters);
    ASSERT_EQ(acceptor.open(0, nullptr), 0);
    SlowServer server;
    ASSERT_EQ(server.addHandler(&acceptor, 1), 0);
    ASSERT_EQ(server.start(), 0);
    ASSERT_TRUE(waitUntil([] { return isBlocked(threadNamed("SlowServer")); }))
        << "the server thread never waited";
    EXPECT_TRUE(returnsInTime("stop of a waiting server", [&] { EXPECT_EQ(server.stop(), 0); }));
    EXPECT_EQ(server.stop(), -1);
}

// Echoes, and wants no more input once it has read a "b" until resumed.
class PausingClient : public EchoClient
{
public:
    PausingClient(TcpStream* stream, Counters* counters) : EchoClient(stream, counters) {}
    Input processIncomingData() override
    {
        const bool pause = getStream()->getAvailableDataLength() == 1 && peekIsB();
        const Input input = EchoClient::processIncomingData();
        if (pause) {
            paused_ = true;
        }
        return input;
    }
    bool wantsInput() override { return !paused_; }
    void resume()
    {
        paused_ = false;
        resumeInput();
    }

private:
    bool peekIsB()
    {
        char first = 0;
        return ::recv(getStream()->getRawFileDescriptor(), &first, 1, MSG_PEEK) == 1 &&
               first == 'b';
    }

    std::atomic<bool> paused_{false};
};

class PausingAcceptor : public TcpClientAcceptor
{
public:
    explicit PausingAcceptor(Counters* counters) : c_(counters) {}
    TcpClientHandler* getNewClient() override
    {
        TcpStream* stream = acceptConnection();
        if (stream == nullptr) {
            return nullptr;
        }
        made.store(new PausingClient(stream, c_));
        return made.load();
    }

    std::atomic<PausingClient*> made{nullptr};

private:
    Counters* c_;
};

// A client that wants no input is not read: what its peer sends waits in
// the kernel until the client wants input again and wakes the server.
TEST(TcpServerThread, AClientThatWantsNoInputIsNotReadUntilItResumes)
{
    Counters counters;
    PausingAcceptor acceptor(&counters);
    ASSERT_EQ(acceptor.open(0, nullptr), 0);
    SlowServer server;
    ASSERT_EQ(server.addHandler(&acceptor, 1), 0);
    ASSERT_EQ(server.start(), 0);
    TcpTestPeer peer;
    ASSERT_TRUE(peer.connectTo(acceptor.getPort()));
    ASSERT_TRUE(peer.send("a"));
    ASSERT_EQ(peer.receive(6), "echo:a");

    // Read, and then no more.
    ASSERT_TRUE(peer.send("b"));
    ASSERT_EQ(peer.receive(6), "echo:b");
    ASSERT_TRUE(peer.send("c"));
    // Not read meanwhile, looked at for 200 ms.
    EXPECT_EQ(peer.receive(6, 200), "");

    // Only the client's wake-up ends the server's hour-long wait.
    acceptor.made.load()->resume();
    EXPECT_EQ(peer.receive(6), "echo:c");
    EXPECT_EQ(server.stop(), 0);
}

}  // namespace
