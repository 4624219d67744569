#include "FakeTimer.h"

#include "runtime/Thread.h"
#include "runtime/WatchdogTimer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Loops like the daemon's bodies: polls the running flag around short waits.
class LoopThread : public Thread
{
public:
    explicit LoopThread(const char* name, WatchdogTimer* watchdog = nullptr)
        : Thread(name, watchdog)
    {}
    ~LoopThread() override { stop(); }

    std::atomic<int> bodies{0};
    std::string kernelName;  // valid once bodies has counted the run

    bool waitForBodies(int count)
    {
        return waitUntil([&] { return bodies >= count; });
    }

protected:
    void main() override
    {
        const long tid = syscall(SYS_gettid);
        std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
        std::getline(comm, kernelName);
        ++bodies;
        // Idles until stopped, as a worker between jobs.
        while (isRunning()) {
            usleep(1000);
        }
    }
};

// Allocates and frees without pause, so that a signal often arrives while
// the allocator's lock is held.
class AllocatingThread : public Thread
{
public:
    AllocatingThread() : Thread("Allocating") {}
    ~AllocatingThread() override { stop(); }
    std::atomic<long> rounds{0};

protected:
    void main() override
    {
        while (isRunning()) {
            std::vector<char> block(static_cast<size_t>(64 + rounds % 4096));
            block[0] = 1;
            ++rounds;
        }
    }
};

class OneShotThread : public Thread
{
public:
    OneShotThread() : Thread("OneShot") {}
    ~OneShotThread() override { stop(); }
    std::atomic<int> bodies{0};

protected:
    void main() override { ++bodies; }
};

TEST(Thread, StartStopLifecycle)
{
    LoopThread thread("Worker");
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.stop(), -1);  // never started

    ASSERT_EQ(thread.start(), 0);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_NE(thread.getHandle(), pthread_t{});
    EXPECT_EQ(thread.start(), -1);
    ASSERT_TRUE(thread.waitForBodies(1));
    EXPECT_EQ(thread.bodies, 1);

    EXPECT_EQ(thread.stop(), 0);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getHandle(), pthread_t{});
    EXPECT_EQ(thread.stop(), -1);

    ASSERT_EQ(thread.start(), 0);  // a stopped thread starts again
    ASSERT_TRUE(thread.waitForBodies(2));
    EXPECT_EQ(thread.stop(), 0);
}

TEST(Thread, LongNameIsCutToFifteenCharactersEverywhere)
{
    LoopThread thread("RemoteIpListenerThread");
    char name[32];
    thread.getName(name, sizeof(name));
    EXPECT_STREQ(name, "RemoteIpListene");

    ASSERT_EQ(thread.start(), 0);
    ASSERT_TRUE(thread.waitForBodies(1));
    EXPECT_EQ(thread.kernelName, "RemoteIpListene");
    char kernel[16] = {};
    ASSERT_EQ(pthread_getname_np(thread.getHandle(), kernel, sizeof(kernel)), 0);
    EXPECT_STREQ(kernel, "RemoteIpListene");

    char small[5];
    thread.getName(small, sizeof(small));
    EXPECT_STREQ(small, "Remo");
}

// The body may be over before start() looks: start() must not wait for a
// running flag that will never be seen, and a restart must reclaim the old
// thread first.
TEST(Thread, BodyThatEndsAtOnce)
{
    OneShotThread thread;
    for (int round = 1; round <= 3; ++round) {
        ASSERT_EQ(thread.start(), 0) << round;
        ASSERT_TRUE(waitUntil([&] { return !thread.isRunning(); }));
        EXPECT_EQ(thread.bodies, round);
    }
    // Not running any more: -1, but the ended thread is joined.
    EXPECT_EQ(thread.stop(), -1);
    EXPECT_EQ(thread.getHandle(), pthread_t{});
}

TEST(Thread, StopRightAfterStartNoWaitIsNotLost)
{
    LoopThread thread("NoWait");
    ASSERT_EQ(thread.startNoWait(), 0);
    EXPECT_TRUE(thread.isRunning());
    EXPECT_EQ(thread.stop(), 0);
    EXPECT_FALSE(thread.isRunning());
    EXPECT_EQ(thread.getHandle(), pthread_t{});
}

TEST(Thread, DetachedThreadEndsOnItsOwn)
{
    OneShotThread thread;
    EXPECT_EQ(thread.detach(), -1);
    ASSERT_EQ(thread.start(), 0);
    EXPECT_EQ(thread.detach(), 0);
    EXPECT_EQ(thread.detach(), -1);
    ASSERT_TRUE(waitUntil([&] { return !thread.isRunning(); }));
    ASSERT_EQ(thread.start(), 0);
    ASSERT_TRUE(waitUntil([&] { return !thread.isRunning(); }));
    EXPECT_EQ(thread.bodies, 2);
}

TEST(Thread, WatchdogTimesOutOnlyWhileRunning)
{
    FakeTimer clock(5000);
    LoopThread plain("Plain");
    EXPECT_FALSE(plain.hasTimedOut());
    EXPECT_EQ(plain.getMaxSignalInterval(), 0u);
    plain.signalWdt();  // no watchdog: nothing happens

    LoopThread watched("Watched", new WatchdogTimer(&clock, 100));
    clock.advance(500);
    EXPECT_FALSE(watched.hasTimedOut());  // not running
    ASSERT_EQ(watched.start(), 0);
    EXPECT_TRUE(watched.hasTimedOut());
    watched.signalWdt();
    EXPECT_FALSE(watched.hasTimedOut());
    EXPECT_EQ(watched.getMaxSignalInterval(), 500u);
    watched.stop();
}

TEST(Thread, BacktraceReportShowsNameStackAndFrames)
{
    LoopThread thread("Reporter");
    thread.generateBacktrace();  // not running: no signal
    ASSERT_EQ(thread.start(), 0);
    testing::internal::CaptureStdout();
    thread.generateBacktrace();
    const std::string report = testing::internal::GetCapturedStdout();
    thread.stop();

    EXPECT_EQ(report.rfind("Reporter\nStack usage: ", 0), 0u) << report;
    // The stack is at least the one asked for, and may be larger: the C
    // library hands a new thread the cached stack of an ended one of up to
    // four times the size, and ThreadSanitizer adds its thread-local data.
    unsigned long used = 0;
    unsigned long size = 0;
    ASSERT_EQ(std::sscanf(report.c_str(), "Reporter\nStack usage: %lu/%lu (", &used, &size), 2)
        << report;
    EXPECT_GE(size, Thread::kStackSize) << report;
    EXPECT_LT(used, size) << report;
    EXPECT_NE(report.find("%)\nBacktrace:\n |- "), std::string::npos) << report;
    EXPECT_EQ(report.substr(report.size() - 2), "\n\n");
}

}  // namespace
