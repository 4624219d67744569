/*
 * Arms timers and watches their descriptors with poll, checking when they become readable and how
 * many expirations a read reports. Lower time bounds are strict, while waits for an expiration are
 * generous, so a slow machine delays the tests without failing them. A timer has to be opened
 * before it is started.
 */
#include "runtime/TimerFile.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Longer than any test waits.
constexpr unsigned int kAnHourMs = 3600 * 1000;

// Only looks and takes nothing: the descriptor stays readable until expirations() reads it. A
// time-out (0) and a poll error (-1) both give false.
bool readableWithin(TimerFile& file, int ms)
{
    pollfd entry{file.getRawFileDescriptor(), POLLIN, 0};
    return poll(&entry, 1, ms) == 1;
}

uint64_t expirations(TimerFile& file)
{
    // The count arrives as one 8-byte integer; after a failed read it stays 0, which no caller
    // accepts.
    uint64_t count = 0;
    EXPECT_EQ(file.read(&count), 8);
    return count;
}

TEST(TimerFile, PeriodicFiresAtOnceThenEveryPeriod)
{
    // A period of an hour: the first expiration can only be the one at
    // once, and no second comes while the test looks, however slow it is.
    TimerFile hourly;
    ASSERT_EQ(hourly.open(), 0);
    ASSERT_EQ(hourly.start(kAnHourMs, true), 0);
    ASSERT_TRUE(readableWithin(hourly, kTestWaitMs));
    EXPECT_EQ(expirations(hourly), 1u);
    EXPECT_FALSE(readableWithin(hourly, 50));

    // A short period: the next expiration comes, never before its period.
    TimerFile file;
    ASSERT_EQ(file.open(), 0);
    // Taken before start(), so the measured time can only be longer than the timer's own.
    const Clock::time_point started = Clock::now();
    ASSERT_EQ(file.start(200, true), 0);
    ASSERT_TRUE(readableWithin(file, kTestWaitMs));
    // At least 1, not exactly 1: if the test is held up for 450 ms, the expirations at 0, 200 and
    // 400 ms come in one read.
    EXPECT_GE(expirations(file), 1u);
    ASSERT_TRUE(readableWithin(file, kTestWaitMs));
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(200));
    EXPECT_GE(expirations(file), 1u);
}

TEST(TimerFile, OneShotFiresOnceAfterItsTime)
{
    TimerFile file;
    ASSERT_EQ(file.open(), 0);
    const Clock::time_point started = Clock::now();
    ASSERT_EQ(file.start(150, false), 0);
    ASSERT_TRUE(readableWithin(file, kTestWaitMs));
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(150));
    EXPECT_EQ(expirations(file), 1u);
    // Two more spans of 150 ms, in which a periodic timer would have fired again.
    EXPECT_FALSE(readableWithin(file, 300));
}

TEST(TimerFile, ZeroPeriodFiresOnceOnly)
{
    for (bool periodic : {true, false}) {
        TimerFile file;
        ASSERT_EQ(file.open(), 0);
        ASSERT_EQ(file.start(0, periodic), 0);
        ASSERT_TRUE(readableWithin(file, kTestWaitMs)) << periodic;
        EXPECT_EQ(expirations(file), 1u);
        EXPECT_FALSE(readableWithin(file, 200)) << periodic;
    }
}

TEST(TimerFile, StopDisarms)
{
    TimerFile file;
    ASSERT_EQ(file.open(), 0);
    ASSERT_EQ(file.start(100, false), 0);
    ASSERT_EQ(file.stop(), 0);
    EXPECT_FALSE(readableWithin(file, 300));
}

TEST(TimerFile, UnopenedFileFails)
{
    TimerFile file;
    EXPECT_NE(file.start(100, true), 0);
    uint64_t count = 0;
    EXPECT_EQ(file.read(&count), -1);
}

}  // namespace
