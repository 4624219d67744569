#pragma once

#include "runtime/Timer.h"

// The process-wide monotonic clock: unaffected by setting the date.
class MonotonicTimer : public Timer
{
public:
    static MonotonicTimer* getInstance();

    clockid_t getClockId() override;
    unsigned int getTime() override;
    uint32_t getTimeMs() override;
    void wait(unsigned int ms) override;
    timespec getTimeSpec(unsigned int ms) override;

    // base + ms, nanoseconds carried into seconds.
    static timespec addMs(const timespec& base, unsigned int ms);
};
