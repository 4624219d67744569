#include "runtime/TcpTunnelThread.h"

#include "runtime/Selector.h"
#include "runtime/TcpListener.h"
#include "runtime/TcpStream.h"
#include "runtime/TcpTunnel.h"
#include "support/TcpTestPeer.h"
#include "support/ThreadState.h"
#include "support/WaitTimeout.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A tunnel thread of the test's own whose passes the test can step: it can
// be held before its next wait, and a step can run on it right after a wait
// that saw something ready, before the pass acts on it.
class SteppedTunnelThread : public TcpTunnelThread
{
public:
    ~SteppedTunnelThread() override { stop(); }

    void holdNextWait()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdRequested_ = true;
    }
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kWaitTimeout, [&] { return held_; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        holdRequested_ = false;
        changed_.notify_all();
    }
    void afterNextReadyWait(std::function<void()> step)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        step_ = std::move(step);
    }
    bool stepDone()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return !step_;
    }

protected:
    int waitForEvents(Selector& selector) override
    {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            held_ = holdRequested_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !holdRequested_; });
            held_ = false;
        }
        const int ready = TcpTunnelThread::waitForEvents(selector);
        std::function<void()> step;
        if (ready > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            step.swap(step_);
        }
        if (step) {
            step();
        }
        return ready;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holdRequested_ = false;
    bool held_ = false;
    std::function<void()> step_;
};

// The instance the daemon would use, but one of the test's own. Like every
// derived thread it stops its loop in its own destructor: by the base's, the
// loop would be calling through a half-destroyed object.
class OwnTunnelThread : public TcpTunnelThread
{
public:
    ~OwnTunnelThread() override { stop(); }
};

unsigned short localPort(int fd)
{
    sockaddr_in address;
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

unsigned short peerPort(int fd)
{
    sockaddr_in address;
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

// The descriptor of this process connecting the two ports; -1 when none.
int findConnection(unsigned short local, unsigned short peer)
{
    for (int fd = 0; fd < 1024; ++fd) {
        if (localPort(fd) == local && peerPort(fd) == peer) {
            return fd;
        }
    }
    return -1;
}

// A connection the tunnel made to the target, or null when none came.
std::unique_ptr<TcpStream> acceptWithin(TcpListener& listener, int timeoutMs = kTestWaitMs)
{
    pollfd entry{listener.getRawFileDescriptor(), POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0) {
        return nullptr;
    }
    return std::unique_ptr<TcpStream>(listener.acceptConnection());
}

unsigned short freePort()
{
    TcpListener probe;
    EXPECT_EQ(probe.open(0, nullptr), 0);
    return probe.getPort();
}

// The listener of this process on the port; -1 when none.
int listenerOn(unsigned short port)
{
    return findConnection(port, 0);
}

class TcpTunnelThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(target_.open(0, nullptr), 0); }

    SocketAddress targetAddress() { return SocketAddress("127.0.0.1", target_.getPort()); }

    // Adds a tunnel of the thread's own on a free port and returns the port;
    // 0 when none would open. Another test of the run may take a port found
    // free before the tunnel binds it, so a refused port is not the fault
    // under test: another is tried.
    unsigned short addTunnelOnFreePort(TcpTunnelThread& thread)
    {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const unsigned short port = freePort();
            if (thread.addTunnel(port, targetAddress(), nullptr, nullptr) == 0) {
                return port;
            }
        }
        return 0;
    }

    TcpListener target_;
};

TEST_F(TcpTunnelThreadTest, AWaitDuringWhichTunnelsChangedIsNotActedOn)
{
    SteppedTunnelThread thread;
    ASSERT_EQ(thread.start(), 0);

    // A tunnel with a pair, to show whether the thread still serves.
    const unsigned short servedPort = addTunnelOnFreePort(thread);
    ASSERT_NE(servedPort, 0);
    TcpTestPeer client;
    ASSERT_TRUE(client.connectTo(servedPort));
    std::unique_ptr<TcpStream> far = acceptWithin(target_);
    ASSERT_NE(far, nullptr);

    // The wait sees the listener about to be removed as ready; before the
    // pass acts, it is removed and a new listener takes its number. The
    // number is read there, not guessed beforehand: the thread may still be
    // opening or closing descriptors of the served pair. Another thread of
    // the process may take the freed number first; then the scene is set
    // again with another tunnel.
    constexpr int kAttempts = 20;
    bool reused = false;
    unsigned short addedPort = 0;
    std::vector<std::unique_ptr<TcpTestPeer>> pending;
    for (int attempt = 0; attempt < kAttempts && !reused; ++attempt) {
        const unsigned short removedPort = addTunnelOnFreePort(thread);
        ASSERT_NE(removedPort, 0);
        thread.afterNextReadyWait([&, removedPort] {
            const int removedNumber = listenerOn(removedPort);
            thread.removeTunnel(removedPort);
            addedPort = addTunnelOnFreePort(thread);
            reused = removedNumber >= 0 && localPort(removedNumber) == addedPort;
        });
        pending.push_back(std::make_unique<TcpTestPeer>());
        ASSERT_TRUE(pending.back()->connectTo(removedPort));
        ASSERT_TRUE(waitUntil([&] { return thread.stepDone(); }));
    }
    if (!reused) {
        thread.stop();
        GTEST_SKIP() << "the freed descriptor number went elsewhere " << kAttempts << " times";
    }

    // Acting on that wait would block in accept on the new listener.
    ASSERT_EQ(far->writeAll("hi", 2), 2);
    EXPECT_EQ(client.receive(2), "hi");

    TcpTestPeer unblock;
    unblock.connectTo(addedPort);
    thread.stop();
}

TEST_F(TcpTunnelThreadTest, APairAcceptedInAPassIsServedFromTheNext)
{
    SteppedTunnelThread thread;
    ASSERT_EQ(thread.start(), 0);
    // The closing tunnel's pass runs before the accepting one's (port order).
    unsigned short closingPort = addTunnelOnFreePort(thread);
    unsigned short acceptingPort = addTunnelOnFreePort(thread);
    ASSERT_NE(closingPort, 0);
    ASSERT_NE(acceptingPort, 0);
    if (closingPort > acceptingPort) {
        std::swap(closingPort, acceptingPort);
    }

    TcpTestPeer leaving;
    ASSERT_TRUE(leaving.connectTo(closingPort));
    std::unique_ptr<TcpStream> leavingFar = acceptWithin(target_);
    ASSERT_NE(leavingFar, nullptr);
    const int outgoingNumber =
        findConnection(peerPort(leavingFar->getRawFileDescriptor()), target_.getPort());
    ASSERT_GE(outgoingNumber, 0);

    // In one wait: the pair's target ends its side (the pair ends and frees
    // its numbers) and a new client arrives at the other tunnel, whose
    // outgoing stream takes the number the wait saw ready.
    thread.holdNextWait();
    ASSERT_TRUE(thread.waitUntilHeld());
    leavingFar.reset();
    TcpTestPeer arriving;
    ASSERT_TRUE(arriving.connectTo(acceptingPort));
    thread.release();

    std::unique_ptr<TcpStream> arrivingFar = acceptWithin(target_);
    ASSERT_NE(arrivingFar, nullptr);
    ASSERT_EQ(localPort(outgoingNumber), peerPort(arrivingFar->getRawFileDescriptor()))
        << "the new pair did not take the freed number";
    // Serving the new pair on the old ready set would block reading the
    // target's new connection, which has sent nothing.
    ASSERT_EQ(arrivingFar->writeAll("hi", 2), 2);
    EXPECT_EQ(arriving.receive(2), "hi");

    arriving.send("x");
    thread.stop();
}

TEST_F(TcpTunnelThreadTest, DestroyingARunningThreadStopsItsLoopFirst)
{
    class CountingTunnel : public TcpTunnel
    {
    public:
        using TcpTunnel::TcpTunnel;
        std::atomic<int> asked{0};

    protected:
        bool canConnect() override
        {
            ++asked;
            return true;
        }
    };
    CountingTunnel kept(targetAddress(), nullptr, nullptr);
    const unsigned short keptPort = freePort();
    {
        OwnTunnelThread thread;
        ASSERT_EQ(thread.start(), 0);
        ASSERT_EQ(thread.addTunnel(freePort(), targetAddress(), nullptr, nullptr), 0);
        ASSERT_EQ(thread.addTunnel(keptPort, &kept), 0);
        // Destroyed while it waits on both.
        EXPECT_TRUE(waitUntil([] { return isBlocked(threadNamed("TcpTunnel")); }))
            << "the tunnel thread never waited";
    }
    // The caller's tunnel still listens, but nothing serves it any more.
    TcpTestPeer late;
    ASSERT_TRUE(late.connectTo(keptPort));
    // Looks for 1.5 s, longer than a pass of the loop, which would have
    // asked the tunnel.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(kept.asked, 0);
    EXPECT_EQ(kept.getTunnelCount(), 0u);
}

}  // namespace
