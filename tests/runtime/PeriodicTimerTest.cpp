/*
 * Checks how long PeriodicTimer waits, using a FakeTimer that is advanced by hand and records the
 * requested waits.
 */
#include "FakeTimer.h"

#include "runtime/PeriodicTimer.h"

#include <gtest/gtest.h>

namespace {

TEST(PeriodicTimer, WaitsForWhatIsLeftOfThePeriod)
{
    FakeTimer clock(1000);
    PeriodicTimer period(&clock, 100);
    period.startPeriod();
    clock.advance(30);
    period.waitPeriodEnd();
    ASSERT_EQ(clock.waits.size(), 1u);
    EXPECT_EQ(clock.waits[0], 70u);
}

TEST(PeriodicTimer, PeriodAlreadyOverReturnsAtOnce)
{
    FakeTimer clock(1000);
    PeriodicTimer period(&clock, 100);
    period.startPeriod();
    // Exactly 100 ms have passed, so nothing is left of the period and no wait is requested.
    clock.advance(100);
    period.waitPeriodEnd();
    clock.advance(250);
    period.waitPeriodEnd();
    EXPECT_TRUE(clock.waits.empty());
}

TEST(PeriodicTimer, PeriodAcrossTheCounterWrap)
{
    FakeTimer clock(0xFFFFFFF0u);
    PeriodicTimer period(&clock, 100);
    period.startPeriod();
    // The counter goes from 0xFFFFFFF0 to 24. Unsigned subtraction still gives 40 ms elapsed,
    // which leaves 100 - 40 = 60.
    clock.advance(40);  // now past the wrap
    period.waitPeriodEnd();
    ASSERT_EQ(clock.waits.size(), 1u);
    EXPECT_EQ(clock.waits[0], 60u);
}

}  // namespace
