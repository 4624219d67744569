#pragma once

#include <time.h>

#include <cstdint>

// A clock. Millisecond counts are 32-bit and wrap after about 49.7 days:
// compare them by difference, never by size.
class Timer
{
public:
    virtual ~Timer() = default;

    virtual clockid_t getClockId() = 0;
    virtual unsigned int getTime() = 0;
    virtual uint32_t getTimeMs() = 0;
    virtual void wait(unsigned int ms) = 0;
    // The absolute time ms from now on this clock, for timed waits.
    virtual timespec getTimeSpec(unsigned int ms) = 0;
};
