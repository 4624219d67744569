/*
 * Checks that the current clock reads real time but refuses to set it under a sandbox root, and
 * that install() swaps in another clock until it is called with null.
 */
#include "runtime/SystemClock.h"

#include "runtime/SystemRoot.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

namespace {

class StoppedClock : public bxr::SystemClock
{
public:
    time_t now() override { return 42; }
    int setTimeOfDay(const timeval&) override { return 0; }
};

TEST(SystemClockTest, TheKernelClockIsNeverSetFromASandbox)
{
    // Stops the test when the root is "/", before setTimeOfDay() below is asked for 1970.
    ASSERT_NE(bxr::SystemRoot::get(), "/");
    bxr::SystemClock& clock = bxr::SystemClock::current();
    const time_t before = time(nullptr);
    EXPECT_GE(clock.now(), before);
    timeval epoch{0, 0};
    errno = 0;
    EXPECT_EQ(clock.setTimeOfDay(epoch), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_GE(time(nullptr), before);
}

TEST(SystemClockTest, AnInstalledClockAnswersUntilRemoved)
{
    StoppedClock stopped;
    bxr::SystemClock::install(&stopped);
    EXPECT_EQ(bxr::SystemClock::current().now(), 42);
    bxr::SystemClock::install(nullptr);
    EXPECT_EQ(&bxr::SystemClock::current(), &bxr::KernelSystemClock::getInstance());
}

}  // namespace
