// The poller's conversions of the trays' raw inputs.
#include "health/ZarnHealthStatus.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each expected current is volts / k - offset, held at zero from below. For the first row 2.0 /
// 0.178 = 11.236, less 0.5 gives 10.736; for the second 0.05 / 0.178 = 0.281, which the 0.5 offset
// would take negative.
TEST(ZarnHealthStatusConversion, ShuntVoltagesBecomeCurrentsThatNeverGoNegative)
{
    const struct
    {
        float volts;
        float k;
        float offset;
        float amperes;
    } cases[] = {
        {2.0f, 0.178f, 0.5f, 10.7359551f},  // the 12 V output
        {0.05f, 0.178f, 0.5f, 0.0f},        // below the offset
        {1.0f, 0.1f, 0.0f, 10.0f},          // the 48 V output
        {0.75f, 0.1f, 0.0f, 7.5f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ZarnHealthStatus::calculateCurrentFromVoltage(c.volts, c.k, c.offset),
                    c.amperes, 1e-4)
            << c.volts;
    }
    // NaN has to pass through the clamp, since a comparison that sends it to the zero branch would
    // report a believable 0 A.
    EXPECT_TRUE(std::isnan(ZarnHealthStatus::calculateCurrentFromVoltage(NAN, 0.1f, 0.0f)));
}

TEST(ZarnHealthStatusConversion, NtcVoltagesBecomeDegrees)
{
    const struct
    {
        float volts;
        float degrees;
    } cases[] = {{2.16f, 50.0f}, {1.65f, 69.4f}, {2.5f, 35.74f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(ZarnHealthStatus::calculateTemperatureFromVoltage(c.volts), c.degrees, 0.05)
            << c.volts;
    }
}

}  // namespace
