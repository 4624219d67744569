/*
 * Checks how a wait ends: with 0 after the whole time-out when nothing is ready, or with the
 * number of ready descriptors. Elapsed time is compared with a bound slightly below the time-out,
 * which leaves room for timer rounding.
 */
#include "runtime/EventFile.h"
#include "runtime/Selector.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

TEST(Selector, WaitsTheFullTimeOutWhenNothingIsWatched)
{
    // 1500 ms is a whole second plus a remainder; losing either part would end the wait well
    // before 1450 ms.
    Selector selector(1500);
    const auto start = Clock::now();
    EXPECT_EQ(selector.waitForEvents(), 0);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(elapsed.count(), 1450);
    // Only a wait that never ends: a busy machine may return late.
    EXPECT_LT(elapsed, kWaitTimeout);
}

// Two passes on one selector show that the first wait does not use up the time of the second, as
// can happen where select() writes the time left into its argument.
TEST(Selector, EveryWaitGetsTheWholeTimeOut)
{
    Selector selector(100);
    for (int pass = 0; pass < 2; ++pass) {
        const auto start = Clock::now();
        EXPECT_EQ(selector.waitForEvents(), 0);
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(95)) << pass;
    }
}

TEST(Selector, ReportsReadyDescriptors)
{
    EventFile ready, idle;
    ASSERT_EQ(ready.open(), 0);
    ASSERT_EQ(idle.open(), 0);
    Selector selector(1000);
    EXPECT_EQ(selector.addDescriptor(&ready), 0);
    EXPECT_EQ(selector.addDescriptor(&idle), 0);
    unsigned long long one = 1;
    ASSERT_EQ(ready.write(&one), static_cast<int>(sizeof one));

    EXPECT_EQ(selector.waitForEvents(), 1);
    EXPECT_TRUE(selector.isActive(&ready));
    EXPECT_FALSE(selector.isActive(&idle));

    EXPECT_EQ(selector.removeDescriptor(&ready), 0);
    const auto start = Clock::now();
    // The event was written but not read, so only the removal explains why this wait runs to its
    // end.
    EXPECT_EQ(selector.waitForEvents(), 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(950));
    EXPECT_FALSE(selector.isActive(&ready));
}

TEST(Selector, InvalidDescriptorIsRefused)
{
    FileDescriptor invalid;
    Selector selector(10);
    EXPECT_EQ(selector.addDescriptor(&invalid), -1);
    EXPECT_EQ(selector.removeDescriptor(&invalid), -1);
    EXPECT_FALSE(selector.isActive(&invalid));
    EXPECT_EQ(selector.waitForEvents(), 0);
}

}  // namespace
