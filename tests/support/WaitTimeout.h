#pragma once

#include <chrono>

// How long a test waits for something it expects to happen. Generous, so
// that a loaded machine or a sanitizer build still gets there; a passing
// test never waits this long.
constexpr std::chrono::milliseconds kWaitTimeout{30000};
// The same for waits that count in milliseconds (Qt's, poll()'s).
constexpr int kTestWaitMs = static_cast<int>(kWaitTimeout.count());
// And for time-outs given in whole seconds.
constexpr long kTestWaitSeconds =
    std::chrono::duration_cast<std::chrono::seconds>(kWaitTimeout).count();
