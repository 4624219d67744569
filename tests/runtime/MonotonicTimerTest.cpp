/*
 * Checks MonotonicTimer's arithmetic on fixed values and its waiting and deadlines against the
 * running clock. The tests on the running clock use the one shared instance, which
 * TimerFile::timer also points to.
 */
#include "runtime/MonotonicTimer.h"
#include "runtime/TimerFile.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

namespace {

TEST(MonotonicTimer, AddMsCarriesNanosecondsIntoSeconds)
{
    struct Case
    {
        timespec base;
        unsigned int ms;
        time_t seconds;
        long nanoseconds;
    } cases[] = {
        {{5, 700000000}, 1500, 7, 200000000},
        {{5, 0}, 0, 5, 0},
        {{0, 999999999}, 1, 1, 999999},
        {{10, 500000000}, 500, 11, 0},
        {{1, 0}, 4294967295u, 4294968, 295000000},
    };
    // Traced for the first case: 1500 ms is 1 s and 500000000 ns, the nanoseconds add up to
    // 1200000000, and the carry gives 7 s and 200000000 ns. A sum of exactly 1000000000 has to
    // carry too, as in the fourth case. The last case is the largest 32-bit request, 4294967 s and
    // 295 ms.
    for (const Case& c : cases) {
        const timespec result = MonotonicTimer::addMs(c.base, c.ms);
        EXPECT_EQ(result.tv_sec, c.seconds) << c.ms;
        EXPECT_EQ(result.tv_nsec, c.nanoseconds) << c.ms;
    }
}

TEST(MonotonicTimer, IsTheClockOfTimerFiles)
{
    MonotonicTimer* clock = MonotonicTimer::getInstance();
    EXPECT_EQ(clock, MonotonicTimer::getInstance());
    EXPECT_EQ(TimerFile::timer, clock);
    EXPECT_EQ(clock->getClockId(), CLOCK_MONOTONIC);
}

TEST(MonotonicTimer, WaitLastsAtLeastTheRequest)
{
    MonotonicTimer* clock = MonotonicTimer::getInstance();
    const uint32_t start = clock->getTimeMs();
    clock->wait(30);
    // Unsigned subtraction stays right even if the millisecond counter wraps during the wait.
    const uint32_t elapsed = clock->getTimeMs() - start;
    EXPECT_GE(elapsed, 30u);
    // Only a wait that never ends: a busy machine may return late.
    EXPECT_LT(elapsed, static_cast<uint32_t>(kTestWaitMs));
}

TEST(MonotonicTimer, TimeSpecLiesAheadByTheRequest)
{
    MonotonicTimer* clock = MonotonicTimer::getInstance();
    timespec now{};
    // Read before getTimeSpec, so time passing in between can only enlarge the distance measured
    // below.
    clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec later = clock->getTimeSpec(2000);
    const double ahead = static_cast<double>(later.tv_sec - now.tv_sec) +
                         static_cast<double>(later.tv_nsec - now.tv_nsec) / 1e9;
    EXPECT_GE(ahead, 2.0);
    EXPECT_LT(ahead, 3.0);
    EXPECT_LT(later.tv_nsec, 1000000000L);
    EXPECT_LE(clock->getTime(), static_cast<unsigned int>(later.tv_sec));
}

}  // namespace
