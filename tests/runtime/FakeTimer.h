/*
 * Gives tests a clock without real sleeping: one millisecond counter backs the second, millisecond
 * and deadline readings, so they stay consistent with each other.
 */
#pragma once

#include "runtime/Timer.h"

#include <vector>

// A clock that moves only when told to; wait() advances it and records the
// request.
class FakeTimer : public Timer
{
public:
    explicit FakeTimer(uint32_t nowMs = 0) : nowMs_(nowMs) {}

    clockid_t getClockId() override { return CLOCK_MONOTONIC; }
    unsigned int getTime() override { return nowMs_ / 1000; }
    uint32_t getTimeMs() override { return nowMs_; }
    void wait(unsigned int ms) override
    {
        waits.push_back(ms);
        nowMs_ += ms;
    }
    timespec getTimeSpec(unsigned int ms) override
    {
        // Unsigned sum, so it wraps at 2^32 ms. With the counter at 1000, ms = 500 gives 1 s and
        // 500000000 ns.
        const uint32_t at = nowMs_ + ms;
        return timespec{static_cast<time_t>(at / 1000), static_cast<long>(at % 1000) * 1000000L};
    }

    void set(uint32_t nowMs) { nowMs_ = nowMs; }
    void advance(uint32_t ms) { nowMs_ += ms; }

    std::vector<unsigned int> waits;

private:
    uint32_t nowMs_;
};
