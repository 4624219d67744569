/*
 * Checks time values kept as seconds and microseconds: addition with carry, conversion to and from
 * milliseconds, and ordering. The value type is tested with fixed numbers. The last test reads the
 * real clock, so it asserts only the order of the readings and no amounts.
 */
#include "runtime/OsDuration.h"
#include "runtime/OsTime.h"
#include "runtime/PlatformTimeBase.h"

#include <gtest/gtest.h>

namespace {

using Os::Platform::PlatformTimeBase;

TEST(PlatformTimeBase, AdditionCarriesMicrosecondsIntoSeconds)
{
    struct Case
    {
        PlatformTimeBase a, b;
        int32_t seconds, microseconds;
    } cases[] = {
        {{1, 900000}, {0, 300000}, 2, 200000},
        {{0, 0}, {0, 0}, 0, 0},
        {{0, 999999}, {0, 1}, 1, 0},
        {{5, 500000}, {3, 400000}, 8, 900000},
    };
    for (const Case& c : cases) {
        // In the first row 900000 + 300000 gives 1200000 microseconds, so one second is carried
        // and 200000 stay. The third row lands exactly on 1000000, which must carry too and leave
        // 0.
        const PlatformTimeBase sum = c.a + c.b;
        EXPECT_EQ(sum.getSeconds(), c.seconds);
        EXPECT_EQ(sum.getMicroseconds(), c.microseconds);
    }
}

TEST(PlatformTimeBase, MillisecondsRoundTrip)
{
    const PlatformTimeBase span = PlatformTimeBase::fromMs(1500);
    EXPECT_EQ(span.getSeconds(), 1);
    EXPECT_EQ(span.getMicroseconds(), 500000);
    EXPECT_EQ(span.toMs(), 1500u);
    EXPECT_EQ(PlatformTimeBase(2, 999).toMs(), 2000u);  // microseconds truncate
    EXPECT_EQ(Os::Duration::inMs(20).getMs(), 20u);
}

TEST(PlatformTimeBase, OrderComparesSecondsThenMicroseconds)
{
    EXPECT_TRUE(PlatformTimeBase(1, 5).before(PlatformTimeBase(2, 0)));
    EXPECT_TRUE(PlatformTimeBase(1, 5).before(PlatformTimeBase(1, 6)));
    EXPECT_FALSE(PlatformTimeBase(1, 6).before(PlatformTimeBase(1, 6)));
    EXPECT_TRUE(PlatformTimeBase(2, 0).after(PlatformTimeBase(1, 999999)));
    EXPECT_FALSE(PlatformTimeBase(1, 6).after(PlatformTimeBase(1, 6)));
}

TEST(OsTime, DeadlineLiesAheadOfNow)
{
    const Os::Time now = Os::Time::now();
    const Os::Time deadline = now + Os::Duration::inMs(20);
    EXPECT_TRUE(now < deadline);
    EXPECT_TRUE(deadline > now);
    // Two readings may be equal, so only a clock that runs backwards fails here.
    EXPECT_FALSE(Os::Time::now() < now);
}

}  // namespace
