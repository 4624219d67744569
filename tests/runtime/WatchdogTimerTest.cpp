/*
 * Moves a fake clock by hand to check when the watchdog times out, how a signal restarts it and
 * which longest interval it reports.
 */
#include "FakeTimer.h"

#include "runtime/WatchdogTimer.h"

#include <gtest/gtest.h>

namespace {

TEST(WatchdogTimer, TimesOutOnlyPastTheLimit)
{
    FakeTimer clock(1000);
    WatchdogTimer watchdog(&clock, 100);
    clock.advance(100);
    EXPECT_FALSE(watchdog.hasTimedOut());
    // Exactly 100 elapsed is still in time; 101 is the first value past the limit.
    clock.advance(1);
    EXPECT_TRUE(watchdog.hasTimedOut());
    watchdog.signal();
    EXPECT_FALSE(watchdog.hasTimedOut());
}

TEST(WatchdogTimer, KeepsTheLongestInterval)
{
    FakeTimer clock(0);
    WatchdogTimer watchdog(&clock, 1000);
    EXPECT_EQ(watchdog.getMaxSignalInterval(), 0u);
    for (uint32_t step : {30u, 70u, 20u}) {
        clock.advance(step);
        watchdog.signal();
    }
    EXPECT_EQ(watchdog.getMaxSignalInterval(), 70u);
}

// The millisecond count wraps after 49.7 days; intervals must not jump.
TEST(WatchdogTimer, IntervalsAcrossTheCounterWrap)
{
    // 0xFFFFFF00 plus 0x200 wraps to 0x100, yet the unsigned difference is still 0x200, or 512,
    // which stays below the limit of 1000.
    FakeTimer clock(0xFFFFFF00u);
    WatchdogTimer watchdog(&clock, 1000);
    clock.advance(0x200);  // now 0x100
    EXPECT_FALSE(watchdog.hasTimedOut());
    watchdog.signal();
    EXPECT_EQ(watchdog.getMaxSignalInterval(), 0x200u);
    clock.advance(1001);
    EXPECT_TRUE(watchdog.hasTimedOut());
}

}  // namespace
