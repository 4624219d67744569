/*
 * Tracks the time between signals on the supplied clock, starting from construction, with one
 * read-write lock over the latest time and the longest gap.
 */
#include "runtime/WatchdogTimer.h"

#include "runtime/Timer.h"

WatchdogTimer::WatchdogTimer(Timer* clock, unsigned int maxIntervalMs)
    : clock_(clock), maxIntervalMs_(maxIntervalMs), lastSignalMs_(clock->getTimeMs())
{}

void WatchdogTimer::signal()
{
    const uint32_t now = clock_->getTimeMs();
    ReadWriteLock::WriteLockGuard guard(lock_);
    const uint32_t interval = now - lastSignalMs_;
    if (interval > longestIntervalMs_) {
        longestIntervalMs_ = interval;
    }
    lastSignalMs_ = now;
}

bool WatchdogTimer::hasTimedOut()
{
    const uint32_t now = clock_->getTimeMs();
    ReadWriteLock::ReadLockGuard guard(lock_);
    // The limit itself is still in time: with 100, a gap of 100 gives false and 101 gives true.
    return now - lastSignalMs_ > maxIntervalMs_;
}

unsigned int WatchdogTimer::getMaxSignalInterval()
{
    ReadWriteLock::ReadLockGuard guard(lock_);
    return longestIntervalMs_;
}
