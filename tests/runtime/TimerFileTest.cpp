#include "runtime/TimerFile.h"

#include <gtest/gtest.h>
#include <poll.h>

namespace {

bool readableWithin(TimerFile& file, int ms)
{
    pollfd entry{file.getRawFileDescriptor(), POLLIN, 0};
    return poll(&entry, 1, ms) == 1;
}

uint64_t expirations(TimerFile& file)
{
    uint64_t count = 0;
    EXPECT_EQ(file.read(&count), 8);
    return count;
}

TEST(TimerFile, PeriodicFiresAtOnceThenEveryPeriod)
{
    TimerFile file;
    ASSERT_EQ(file.open(), 0);
    ASSERT_EQ(file.start(200, true), 0);
    ASSERT_TRUE(readableWithin(file, 50));
    EXPECT_EQ(expirations(file), 1u);
    EXPECT_FALSE(readableWithin(file, 50));
    ASSERT_TRUE(readableWithin(file, 2000));
    EXPECT_EQ(expirations(file), 1u);
}

TEST(TimerFile, OneShotFiresOnceAfterItsTime)
{
    TimerFile file;
    ASSERT_EQ(file.open(), 0);
    ASSERT_EQ(file.start(150, false), 0);
    EXPECT_FALSE(readableWithin(file, 50));
    ASSERT_TRUE(readableWithin(file, 2000));
    EXPECT_EQ(expirations(file), 1u);
    EXPECT_FALSE(readableWithin(file, 300));
}

TEST(TimerFile, ZeroPeriodFiresOnceOnly)
{
    for (bool periodic : {true, false}) {
        TimerFile file;
        ASSERT_EQ(file.open(), 0);
        ASSERT_EQ(file.start(0, periodic), 0);
        ASSERT_TRUE(readableWithin(file, 100)) << periodic;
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
