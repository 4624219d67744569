#pragma once

#include "runtime/ReadWriteLock.h"

#include <cstdint>

class Timer;

// A software watchdog: the watched body calls signal() at least once per
// allowed interval. Times are the clock's 32-bit millisecond counts,
// compared by unsigned difference so the 49.7-day wrap does not matter.
class WatchdogTimer
{
public:
    WatchdogTimer(Timer* clock, unsigned int maxIntervalMs);
    virtual ~WatchdogTimer() = default;
    WatchdogTimer(const WatchdogTimer&) = delete;
    WatchdogTimer& operator=(const WatchdogTimer&) = delete;

    virtual void signal();
    virtual bool hasTimedOut();
    unsigned int getMaxSignalInterval();

private:
    ReadWriteLock lock_;
    Timer* clock_;
    unsigned int maxIntervalMs_;
    uint32_t lastSignalMs_;
    unsigned int longestIntervalMs_ = 0;
};
