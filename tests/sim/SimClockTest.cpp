#include "sim/SimClock.h"

#include "FrameDevicesFixture.h"
#include "app/DateTimeNode.h"
#include "runtime/SystemClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// setTime on the simulated chassis: the RTC model and the simulated clock
// take the time, the host's clock is not asked.
class SimClockTest : public FrameDevicesFixture
{
protected:
    void SetUp() override
    {
        FrameDevicesFixture::SetUp();
        bxr::SystemClock::install(&chassis_->clock());
        setenv("TZ", "UTC0", 1);
        tzset();
    }
    void TearDown() override
    {
        bxr::SystemClock::install(nullptr);
        unsetenv("TZ");
        tzset();
        FrameDevicesFixture::TearDown();
    }
};

TEST_F(SimClockTest, SetTimeMovesTheSimulatedClockAndTheRtcModel)
{
    const time_t hostBefore = time(nullptr);
    DateTimeNode node("/dev/rtc0", nullptr);
    EXPECT_EQ(node.setTime("2025-02-05T15:21:16"), BX3_OK);

    const time_t expected = 1738768876;  // 2025-02-05 15:21:16 UTC
    const time_t now = bxr::SystemClock::current().now();
    EXPECT_GE(now, expected);
    EXPECT_LE(now, expected + 5);
    EXPECT_GE(time(nullptr), hostBefore);  // the host's clock went on as before

    EXPECT_EQ(newLinesOf("rtc"), (Lines{"rtc /dev/rtc0 set 2025-02-05 15:21:16"}));
    const Lines clock = newLinesOf("clock");
    ASSERT_EQ(clock.size(), 1u);
    EXPECT_EQ(clock[0].rfind("clock set 1738768876 (offset ", 0), 0u) << clock[0];

    // A restart on the same sandbox keeps the time.
    sim::SimClock again(chassis_->getRoot(), chassis_->log());
    EXPECT_GE(again.now(), expected);
    EXPECT_LE(again.now(), expected + 5);
}

TEST_F(SimClockTest, AMissingRtcLeavesTheClockAlone)
{
    chassis_->faults().set("/dev/rtc0", sim::FaultKind::missing);
    const long long offset = chassis_->clock().getOffset();
    DateTimeNode node("/dev/rtc0", nullptr);
    EXPECT_EQ(node.setTime("2025-02-05T15:21:16"), BX3_INTERNAL_ERROR);
    EXPECT_EQ(chassis_->clock().getOffset(), offset);
    EXPECT_TRUE(newLinesOf("clock").empty());
}

}  // namespace
