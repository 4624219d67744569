#include "runtime/TcpTunnel.h"

#include "runtime/TcpListener.h"
#include "runtime/TcpStream.h"
#include "runtime/TcpTunnelThread.h"
#include "support/TcpTestPeer.h"
#include "support/TestNetworkNamespace.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A tunnel that reports how many pairs it closed.
class PairCountingTunnel : public TcpTunnel
{
public:
    using TcpTunnel::TcpTunnel;
    std::atomic<int> closed{0};
    std::atomic<bool> allow{true};

protected:
    bool canConnect() override { return allow; }
    void disconnected() override { ++closed; }
};

// The tunnel thread is a process-wide singleton: each test starts it and
// leaves it stopped, with its tunnels removed.
class TcpTunnelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(target_.open(0, nullptr), 0);
        ASSERT_EQ(TcpTunnelThread::getInstance()->start(), 0);
    }
    void TearDown() override
    {
        for (unsigned short port : ports_) {
            TcpTunnelThread::getInstance()->removeTunnel(port);
        }
        TcpTunnelThread::getInstance()->stop();
    }

    // A local port for a tunnel: the kernel picks a free one.
    unsigned short freePort()
    {
        TcpListener probe;
        EXPECT_EQ(probe.open(0, nullptr), 0);
        ports_.push_back(probe.getPort());
        return probe.getPort();
    }

    // A caller-owned tunnel to the target. It lives as long as the fixture,
    // so it is still there when TearDown removes its port, also after a
    // failed assertion.
    PairCountingTunnel& countingTunnel(unsigned short targetPort)
    {
        return counting_.emplace_back(SocketAddress("127.0.0.1", targetPort), nullptr, nullptr);
    }

    TcpListener target_;
    std::vector<unsigned short> ports_;
    std::list<PairCountingTunnel> counting_;
};

TEST_F(TcpTunnelTest, CopiesBothWaysAndPassesAHalfCloseOn)
{
    const unsigned short port = freePort();
    ASSERT_EQ(TcpTunnelThread::getInstance()->addTunnel(
                  port, SocketAddress("127.0.0.1", target_.getPort()), nullptr, nullptr),
              0);
    TcpTestPeer client;
    ASSERT_TRUE(client.connectTo(port));
    // The tunnel connects on accepting; the target sees it arrive.
    std::unique_ptr<TcpStream> far(target_.acceptConnection());
    ASSERT_NE(far, nullptr);

    // A request followed at once by the client's FIN still reaches the
    // target, and the target's answer still reaches the client.
    ASSERT_TRUE(client.send("GET /SYS\r\n"));
    client.shutdownWrite();
    char request[11] = {};
    ASSERT_EQ(far->readAll(request, 10), 10);
    EXPECT_STREQ(request, "GET /SYS\r\n");
    const std::string big(5000, 'r');
    ASSERT_EQ(far->writeAll(big.data(), static_cast<unsigned int>(big.size())), 5000);
    EXPECT_EQ(client.receive(5000), big);
    far.reset();
    EXPECT_TRUE(client.waitForEnd());
}

TEST_F(TcpTunnelTest, ATargetThatClosesEndsThePair)
{
    const unsigned short port = freePort();
    PairCountingTunnel& tunnel = countingTunnel(target_.getPort());
    ASSERT_EQ(TcpTunnelThread::getInstance()->addTunnel(port, &tunnel), 0);
    TcpTestPeer client;
    ASSERT_TRUE(client.connectTo(port));
    std::unique_ptr<TcpStream> far(target_.acceptConnection());
    ASSERT_NE(far, nullptr);
    ASSERT_TRUE(client.send("ping"));
    char ping[5] = {};
    ASSERT_EQ(far->readAll(ping, 4), 4);

    far.reset();
    // The pair ends with its target, while the client still holds its side.
    EXPECT_TRUE(waitUntil([&] { return tunnel.closed == 1; }));
    EXPECT_TRUE(client.waitForEnd());

    // A caller-owned tunnel is closed by removal, not deleted.
    TcpTunnelThread::getInstance()->removeTunnel(port);
    // The listener goes once the thread's current wait, which still holds
    // it, has ended.
    EXPECT_TRUE(waitUntil([&] {
        TcpTestPeer late;
        return !late.connectTo(port);
    }));
    EXPECT_EQ(tunnel.getTunnelCount(), 0u);
}

TEST_F(TcpTunnelTest, ARefusedTargetOrAVetoClosesTheNewConnection)
{
    const unsigned short port = freePort();
    PairCountingTunnel& tunnel = countingTunnel(target_.getPort());
    ASSERT_EQ(TcpTunnelThread::getInstance()->addTunnel(port, &tunnel), 0);

    tunnel.allow = false;
    TcpTestPeer vetoed;
    ASSERT_TRUE(vetoed.connectTo(port));
    EXPECT_TRUE(vetoed.waitForEnd());

    tunnel.allow = true;
    target_.close();
    TcpTestPeer refused;
    ASSERT_TRUE(refused.connectTo(port));
    EXPECT_TRUE(refused.waitForEnd());
    EXPECT_EQ(tunnel.getTunnelCount(), 0u);
    EXPECT_EQ(tunnel.closed, 0);
}

TEST_F(TcpTunnelTest, ReachesATargetInsideAnotherNamespace)
{
    TestNetworkNamespace ns;
    ASSERT_TRUE(ns.isReady());
    TcpListener inside;
    ASSERT_TRUE(ns.runInside([&] { ASSERT_EQ(inside.open(0, nullptr), 0); }));

    const unsigned short port = freePort();
    ASSERT_EQ(TcpTunnelThread::getInstance()->addTunnel(
                  port, SocketAddress("127.0.0.1", inside.getPort()), nullptr, ns.getPath()),
              0);
    TcpTestPeer client;
    ASSERT_TRUE(client.connectTo(port));
    std::unique_ptr<TcpStream> far(inside.acceptConnection());
    ASSERT_NE(far, nullptr);
    ASSERT_EQ(far->writeAll("hi", 2), 2);
    EXPECT_EQ(client.receive(2), "hi");
}

TEST_F(TcpTunnelTest, APortThatCannotBeOpenedIsRefused)
{
    EXPECT_EQ(TcpTunnelThread::getInstance()->addTunnel(
                  target_.getPort(), SocketAddress("127.0.0.1", 1), nullptr, nullptr),
              -1);
    PairCountingTunnel& tunnel = countingTunnel(1);
    EXPECT_EQ(TcpTunnelThread::getInstance()->addTunnel(target_.getPort(), &tunnel), -1);
}

}  // namespace
