/*
 * Measures elapsed time by subtracting a stored start count from the clock's current one.
 */
#include "boards/TimeOut.h"

#include "runtime/MonotonicTimer.h"

TimeOut::TimeOut(int64_t durationMs, Timer* clock)
    : durationMs_(durationMs), clock_(clock != nullptr ? clock : MonotonicTimer::getInstance())
{}

void TimeOut::start()
{
    startMs_ = clock_->getTimeMs();
    started_ = true;
}

bool TimeOut::isExpired() const
{
    if (!started_) {
        return true;
    }
    // Unsigned subtraction survives the wrap: start 4294967290 and now 10 give 16.
    const uint32_t elapsed = clock_->getTimeMs() - startMs_;
    return static_cast<int64_t>(elapsed) >= durationMs_;
}
