#include "runtime/Event.h"
#include "support/ThreadState.h"
#include "support/WaitTimeout.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Runs wait on its own thread, checks that it blocks (or returns, wrongly)
// without the missing bits, then raises them and returns the wait's result.
unsigned int blockedUntilSet(Event& event, unsigned int (Event::*wait)(unsigned int),
                             unsigned int mask, unsigned int missing)
{
    std::atomic<bool> returned{false};
    std::atomic<pid_t> waiter{0};
    auto result = std::async(std::launch::async, [&] {
        waiter = currentThreadId();
        unsigned int flags = (event.*wait)(mask);
        returned = true;
        return flags;
    });
    EXPECT_TRUE(waitUntil([&] { return isBlocked(waiter) || returned; }));
    EXPECT_FALSE(returned.load()) << "the wait returned before its bits were set";
    event.set(missing);
    return result.get();
}

TEST(EventTest, WaitAndNeedsEveryBitAndClearsAllFlags)
{
    Event event;
    event.set(0x1);
    EXPECT_EQ(blockedUntilSet(event, &Event::waitAnd, 0x3, 0x2), 0x3u);
    EXPECT_EQ(event.waitAnd(0), 0u);
}

TEST(EventTest, WaitOrNeedsAnyBitAndReturnsAllFlags)
{
    Event event;
    event.set(0x9);
    EXPECT_EQ(blockedUntilSet(event, &Event::waitOr, 0x6, 0x4), 0xDu);
    // Bits outside the mask stay for the waits they are meant for.
    EXPECT_EQ(event.waitAnd(0x8), 0x9u);
    EXPECT_EQ(event.waitAnd(0), 0x1u);
    EXPECT_EQ(event.waitAnd(0), 0u);
}

TEST(EventTest, FlagsSetBeforeTheWaitAreSeenAtOnce)
{
    Event event(5000);
    event.set(0x10);
    event.set(0x20);
    EXPECT_EQ(event.waitOr(0x20), 0x30u);
    event.set(0x4);
    EXPECT_EQ(event.waitAnd(0), 0x14u);
}

TEST(EventTest, TimeOutReturnsZeroAndKeepsTheFlags)
{
    Event event(500);
    event.set(0x1);
    const auto start = Clock::now();
    EXPECT_EQ(event.waitAnd(0x3), 0u);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, milliseconds(450));
    // Only a wait that never ends: a busy machine may return late.
    EXPECT_LT(waited, kWaitTimeout);
    EXPECT_EQ(event.waitAnd(0), 0x1u);
}

TEST(EventTest, UnrelatedBitsDoNotStretchTheTimeOut)
{
    Event event(200);
    std::atomic<bool> stop{false};
    std::thread noise([&] {
        while (!stop) {
            event.set(0x100);
            // Noise at a steady pace, all through the wait: each would start
            // a time-out that the bits restarted anew.
            std::this_thread::sleep_for(milliseconds(20));
        }
    });
    const auto start = Clock::now();
    EXPECT_EQ(event.waitAnd(0x3), 0u);
    const auto waited = Clock::now() - start;
    stop = true;
    noise.join();
    EXPECT_GE(waited, milliseconds(150));
    // A wait stretched by the noise would last while the noise does.
    EXPECT_LT(waited, kWaitTimeout);
}

}  // namespace
