#include "protocol/ProtocolHandler.h"

#include "ProtocolServerFixture.h"
#include "WebSocketTestFrames.h"

#include "objecttree/PropertyBinary.h"
#include "runtime/DatagramReader.h"
#include "runtime/SystemRoot.h"
#include "runtime/TcpListener.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using dispatch_test::kChildrenOfT;
using dispatch_test::kPatience;
using protocol_server_test::kBx3Port;
using protocol_server_test::kDebugPort;
using protocol_server_test::ProtocolServerTest;

constexpr const char* kPortsReply =
    "pr /MANAGEMENT/NETWORK/PROTOCOL.Bx3Port=6107\r\n"
    "pr /MANAGEMENT/NETWORK/PROTOCOL.HttpPort=80\r\n";

// A line holding any of the texts came.
TEST_F(ProtocolServerTest, ThePortsNodeShowsBothPortsAndRefusesChanges)
{
    ASSERT_EQ(startServer(), 0);
    TcpTestPeer client;
    ASSERT_TRUE(connect(client));
    EXPECT_EQ(exchange(client, "GET /MANAGEMENT/NETWORK/PROTOCOL.*\r\n", "HttpPort=80\r\n"),
              kPortsReply);
    EXPECT_EQ(exchange(client, "SET /MANAGEMENT/NETWORK/PROTOCOL.Bx3Port=1\r\n", "\r\n"),
              "pE /MANAGEMENT/NETWORK/PROTOCOL.Bx3Port %E007: Access denied\r\n");
    EXPECT_EQ(exchange(client, "SET /MANAGEMENT/NETWORK/PROTOCOL.HttpPort=8080\r\n", "\r\n"),
              "pE /MANAGEMENT/NETWORK/PROTOCOL.HttpPort %E007: Access denied\r\n");
    EXPECT_EQ(exchange(client, "GET /MANAGEMENT/NETWORK/PROTOCOL.*\r\n", "HttpPort=80\r\n"),
              kPortsReply);

    // Only the two served ports are in the port table.
    EXPECT_EQ(TcpProtocolClientAcceptor::protocolPortMap,
              (std::map<unsigned short, ProtocolType>{{kDebugPort, ProtocolType::Debug},
                                                      {kBx3Port, ProtocolType::BX3}}));
}

TEST_F(ProtocolServerTest, AWebSocketSessionCarriesRequestsAndRepliesInFrames)
{
    using namespace websocket_test;
    ASSERT_EQ(startServer(), 0);
    TcpTestPeer client;
    ASSERT_TRUE(connect(client));
    ASSERT_TRUE(client.send(openingRequest()));
    EXPECT_EQ(client.receive(static_cast<unsigned int>(std::strlen(kSampleResponse))),
              kSampleResponse);

    ASSERT_TRUE(client.send(clientFrame(1, "GET /MANAGEMENT/NETWORK/PROTOCOL.*\r\n")));
    std::string bytes;
    std::vector<Frame> frames;
    while (frames.empty()) {
        const std::string more = client.receive(1, kTestWaitMs);
        ASSERT_FALSE(more.empty());
        bytes += more;
        frames = takeFrames(bytes);
    }
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].opcode, 1);
    EXPECT_FALSE(frames[0].masked);
    EXPECT_EQ(frames[0].payload, kPortsReply);
}

TEST_F(ProtocolServerTest, SixteenClientsAreServedAndTheSeventeenthIsReset)
{
    ASSERT_EQ(startServer(), 0);
    std::vector<std::unique_ptr<TcpTestPeer>> clients;
    for (unsigned int i = 0; i < ProtocolConfigNode::kMaxBx3Clients; ++i) {
        clients.emplace_back(new TcpTestPeer());
        ASSERT_TRUE(connect(*clients.back()));
        // Served, and so on the server's list before the next one comes.
        ASSERT_EQ(exchange(*clients.back(), "GET /T\r\n", "n- /T/B\r\n"), kChildrenOfT) << i;
    }
    TcpTestPeer seventeenth;
    ASSERT_TRUE(connect(seventeenth));
    bool reset = false;
    EXPECT_TRUE(seventeenth.waitForEnd(&reset, kTestWaitMs));
    EXPECT_TRUE(reset);
    for (auto& client : clients) {
        EXPECT_EQ(exchange(*client, "GET /T\r\n", "n- /T/B\r\n"), kChildrenOfT);
    }

    // A slot that frees up is given to the next connection.
    clients.front()->close();
    EXPECT_TRUE(waitUntil([&] {
        TcpTestPeer next;
        return connect(next) && exchange(next, "GET /T\r\n", "n- /T/B\r\n") == kChildrenOfT;
    }));
}

TEST_F(ProtocolServerTest, TheDebugPortTakesOneClient)
{
    ASSERT_EQ(startServer(), 0);
    TcpTestPeer debug;
    ASSERT_TRUE(connect(debug, kDebugPort));
    EXPECT_EQ(exchange(debug, "{PING}", ")"), "(PONG!)");
    TcpTestPeer second;
    ASSERT_TRUE(connect(second, kDebugPort));
    bool reset = false;
    EXPECT_TRUE(second.waitForEnd(&reset, kTestWaitMs));
    EXPECT_TRUE(reset);
    EXPECT_EQ(exchange(debug, "{PING}", ")"), "(PONG!)");
    // The BX3 port is served beside it.
    TcpTestPeer client;
    ASSERT_TRUE(connect(client));
    EXPECT_EQ(exchange(client, "GET /T\r\n", "n- /T/B\r\n"), kChildrenOfT);
}

// One port in use by someone else costs that port only.
TEST_F(ProtocolServerTest, APortInUseDoesNotKeepTheOtherFromBeingServed)
{
    struct Case
    {
        unsigned short busy;
        unsigned short served;
        const char* request;
        const char* ending;
        std::string answer;
    } cases[] = {
        {kDebugPort, kBx3Port, "GET /T\r\n", "n- /T/B\r\n", kChildrenOfT},
        {kBx3Port, kDebugPort, "{PING}", ")", "(PONG!)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.busy);
        TearDown();
        started_ = false;
        SetUp();
        DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
        TcpListener squatter;
        ASSERT_TRUE(ns_.runInside([&] { ASSERT_EQ(squatter.open(c.busy, nullptr), 0); }));

        EXPECT_EQ(startServer(), -1);
        EXPECT_TRUE(log.waitFor("4;SW;0x00000062;Cannot open port " + std::to_string(c.busy) +
                                ", Address already in use"));
        TcpTestPeer client;
        ASSERT_TRUE(connect(client, c.served));
        EXPECT_EQ(exchange(client, c.request, c.ending), c.answer);
    }
}

// Its connection is dropped only after the reply has been written, even
// while the coordinator is held up writing to a peer that does not read.
TEST_F(ProtocolServerTest, AClientThatClosesItsSideAfterItsRequestStillGetsItsReply)
{
    ASSERT_EQ(startServer(), 0);
    TcpTestPeer stuck;
    ASSERT_TRUE(connect(stuck));
    const int small = 4096;
    ::setsockopt(stuck.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(exchange(stuck, "OPEN /T\r\n", "\r\n"), "o- /T\r\n");

    // The request changes /T, whose notification to the peer that does not
    // read is far more than both socket buffers hold: the coordinator
    // hangs in that write while the request's own reply waits behind it.
    const std::vector<unsigned char> data(6 << 20, 0x5a);
    tree_.hook->setAction([&] {
        EXPECT_EQ(tree_.base.blob->setValue(data.data(), static_cast<unsigned int>(data.size())),
                  BX3_OK);
    });
    TcpTestPeer leaving;
    ASSERT_TRUE(connect(leaving));
    ASSERT_TRUE(leaving.send("CALL /HOOK:run()\r\n"));
    leaving.shutdownWrite();
    const int patienceMs = static_cast<int>(std::chrono::milliseconds(kPatience).count());
    EXPECT_EQ(leaving.receiveUntil("\r\n", patienceMs), "mO /HOOK:run=\r\n");
    EXPECT_TRUE(leaving.waitForEnd(nullptr, patienceMs));
}

// Requests sent in one go are answered in their order, each client's own
// change notice right behind its reply and the other subscriber's in the
// order of the changes, however the replies are cut into writes.
TEST_F(ProtocolServerTest, PipelinedRequestsAndTheirNoticesKeepTheirOrder)
{
    ASSERT_EQ(startServer(), 0);
    TcpTestPeer pipelining;
    TcpTestPeer watching;
    ASSERT_TRUE(connect(pipelining));
    ASSERT_TRUE(connect(watching));
    ASSERT_EQ(exchange(pipelining, "OPEN /T\r\n", "\r\n"), "o- /T\r\n");
    ASSERT_EQ(exchange(watching, "OPEN /T\r\n", "\r\n"), "o- /T\r\n");

    constexpr int kRounds = 200;
    std::string requests;
    std::string replies;
    std::string notices;
    for (int i = 0; i < kRounds; ++i) {
        const std::string text = "/T.Text=v" + std::to_string(i) + "\r\n";
        requests.append("GET /T.Num\r\nSET ").append(text).append("GET /T.Text\r\n");
        replies.append("pw /T.Num=0\r\npw ").append(text).append("CHG ").append(text);
        replies.append("pw ").append(text);
        notices.append("CHG ").append(text);
    }
    ASSERT_TRUE(pipelining.send(requests));
    const std::string last = "pw /T.Text=v" + std::to_string(kRounds - 1) + "\r\n";
    std::string got;
    while (got.size() < replies.size()) {
        const std::string part = pipelining.receiveUntil(last, kTestWaitMs);
        if (part.empty()) {
            break;
        }
        got += part;
    }
    EXPECT_EQ(got, replies);
    std::string seen;
    while (seen.size() < notices.size()) {
        const std::string part = watching.receiveUntil("\r\n", kTestWaitMs);
        if (part.empty()) {
            break;
        }
        seen += part;
    }
    EXPECT_EQ(seen, notices);
}

// A subscriber that stops reading holds up nobody: the changes it does not
// take wait in its own queue, every other client is answered meanwhile,
// and once more bytes wait for it than it may leave unread it is cut off
// while the others go on.
TEST_F(ProtocolServerTest, AClientThatStopsReadingDelaysNobodyAndIsDroppedWhenItsQueueOverflows)
{
    DatagramReader log(bxr::SystemRoot::resolve("/dev/log"));
    ASSERT_EQ(startServer(), 0);
    TcpTestPeer stalled;
    TcpTestPeer setter;
    TcpTestPeer reader;
    ASSERT_TRUE(connect(stalled));
    ASSERT_TRUE(connect(setter));
    ASSERT_TRUE(connect(reader));
    const int small = 4096;
    ::setsockopt(stalled.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(exchange(stalled, "OPEN /T\r\n", "\r\n"), "o- /T\r\n");

    // Far more than the stalled peer's socket holds and its queue takes.
    // Two values in turn: a SET that changes nothing notifies nobody.
    const std::string values[2] = {std::string(2000, 'v'), std::string(2000, 'w')};
    // Pipelined from aside, the replies counted as they come in bulk; fewer
    // in flight than a client may have before it is read no more.
    auto setMany = [&](int count) {
        std::atomic<int> answered{0};
        std::atomic<bool> failed{false};
        std::thread sender([&] {
            const int inFlight = ProtocolClient::kMaxPendingCommands / 4;
            for (int i = 0; i < count; ++i) {
                while (i - answered.load() >= inFlight && !failed) {
                    std::this_thread::yield();
                }
                if (!setter.send("SET /T.Text=" + values[i % 2] + "\r\n")) {
                    ADD_FAILURE() << "send " << i;
                    return;
                }
            }
        });
        std::string pending;
        char buffer[65536];
        while (answered < count) {
            pollfd readable{setter.fd(), POLLIN, 0};
            const ssize_t got = ::poll(&readable, 1, kTestWaitMs) > 0
                                    ? ::recv(setter.fd(), buffer, sizeof buffer, 0)
                                    : -1;
            if (got <= 0) {
                ADD_FAILURE() << answered.load() << " answered";
                failed = true;
                break;
            }
            pending.append(buffer, static_cast<size_t>(got));
            for (size_t end = pending.find("\r\n"); end != std::string::npos;
                 end = pending.find("\r\n")) {
                const std::string answer = "pw /T.Text=" + values[answered % 2] + "\r\n";
                EXPECT_EQ(pending.compare(0, end + 2, answer), 0);
                pending.erase(0, end + 2);
                ++answered;
            }
        }
        sender.join();
    };
    // C asks while B's changes pile up for A, from the first one on: an
    // idle spell would let the kernel give up on A (the daemon's 3 s
    // TCP_USER_TIMEOUT on a peer that opens no window) before anything
    // shows that A holds nobody up.
    std::thread asking([&] {
        for (int i = 0; i < 100; ++i) {
            const std::string answer = exchange(reader, "GET /T.Text\r\n", "\r\n");
            if (answer.rfind("pw /T.Text=", 0) != 0) {
                ADD_FAILURE() << "GET " << i << ": " << answer;
                return;
            }
        }
    });
    // Beyond what the kernel holds for it (its send buffer grows to a few
    // MB), its unread bytes pass the bound.
    setMany(static_cast<int>(4 * MessageCoordinator::kMaxUnreadBytes / values[0].size()));
    asking.join();

    // Dropped either way: it is cut off or, in a slow (sanitizer or
    // loaded) run, the kernel gives up on its unacknowledged bytes first
    // (3 s), which a write then finds or, with nothing left to write, the
    // reading thread (the connection closes).
    sockaddr_in own{};
    socklen_t ownLength = sizeof own;
    ASSERT_EQ(::getsockname(stalled.fd(), reinterpret_cast<sockaddr*>(&own), &ownLength), 0);
    const std::string closed = "Connection close 127.0.0.1:" + std::to_string(ntohs(own.sin_port));
    EXPECT_TRUE(waitUntil([&] {
        return log.waitFor(
            {"sends faster than it is served: cut off", "Sending response failed", closed});
    }));
    // What it was sent stays readable, then the connection ends.
    stalled.close();
    EXPECT_EQ(exchange(setter, "SET /T.Text=done\r\n", "\r\n"), "pw /T.Text=done\r\n");
    EXPECT_EQ(exchange(reader, "GET /T.Text\r\n", "\r\n"), "pw /T.Text=done\r\n");
}

TEST(ProtocolHandler, IsSetUpOnceAndOnlyUsedAfterwards)
{
    ProtocolHandler::destroyInstance();
    EXPECT_DEATH(ProtocolHandler::getInstance(), "ProtocolHandler must be initialized first!");
    auto parent = std::make_shared<Bx3Node>("NETWORK");
    ASSERT_TRUE(ProtocolHandler::init(parent, nullptr));
    EXPECT_NE(parent->getChildNode("PROTOCOL"), nullptr);
    EXPECT_DEATH((void)ProtocolHandler::init(parent, nullptr),
                 "Double initialized ProtocolHandler!");
    ProtocolHandler::destroyInstance();
    // The parent let go of the node, which went with the handler.
    EXPECT_EQ(parent->getChildNode("PROTOCOL"), nullptr);
    MessageCoordinator::destroy();
    NotificationGenerator::getInstance()->reset();
    ProtocolClient::messageCoordinatorInstance = nullptr;
}

}  // namespace
