#include "FakeTimer.h"

#include "runtime/Thread.h"
#include "runtime/WatchdogTimer.h"
#include "support/WaitTimeout.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// The thread's handler writes its report to standard output when the signal
// reaches it, which a loaded machine (or ThreadSanitizer, which delays
// signals) makes later than generateBacktrace's settling pause: the report
// is read from a pipe until its closing empty line.
std::string backtraceReportOf(Thread& thread)
{
    std::fflush(stdout);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return "pipe: " + std::string(std::strerror(errno));
    }
    const int saved = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
    thread.generateBacktrace();
    std::string report;
    const auto deadline = std::chrono::steady_clock::now() + kWaitTimeout;
    while (report.size() < 2 || report.compare(report.size() - 2, 2, "\n\n") != 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{ends[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char chunk[4096];
        const ssize_t got = read(ends[0], chunk, sizeof(chunk));
        if (got <= 0) {
            break;
        }
        report.append(chunk, static_cast<std::size_t>(got));
    }
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(ends[0]);
    return report;
}

TEST(Thread, BacktraceReportShowsNameStackAndFrames)
{
    LoopThread thread("Reporter");
    thread.generateBacktrace();  // not running: no signal
    ASSERT_EQ(thread.start(), 0);
    ASSERT_TRUE(thread.waitForBodies(1));  // in its idle loop
    const std::string report = backtraceReportOf(thread);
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
