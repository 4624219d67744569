#include "runtime/MonotonicTimer.h"

#include <cerrno>

namespace {
constexpr long kNanosecondsPerSecond = 1000000000L;
constexpr long kNanosecondsPerMs = 1000000L;
}  // namespace

MonotonicTimer* MonotonicTimer::getInstance()
{
    static MonotonicTimer instance;
    return &instance;
}

clockid_t MonotonicTimer::getClockId()
{
    return CLOCK_MONOTONIC;
}

unsigned int MonotonicTimer::getTime()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return 0;
    }
    return static_cast<unsigned int>(now.tv_sec);
}

uint32_t MonotonicTimer::getTimeMs()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return 0;
    }
    // Truncated to 32 bits on purpose: every user compares by difference.
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec / kNanosecondsPerMs));
}

void MonotonicTimer::wait(unsigned int ms)
{
    // An absolute deadline on this clock: a signal does not stretch the
    // wait, and no microsecond count can overflow for long waits.
    const timespec deadline = getTimeSpec(ms);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

timespec MonotonicTimer::getTimeSpec(unsigned int ms)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return addMs(now, ms);
}

timespec MonotonicTimer::addMs(const timespec& base, unsigned int ms)
{
    timespec result = base;
    result.tv_nsec += static_cast<long>(ms % 1000) * kNanosecondsPerMs;
    if (result.tv_nsec >= kNanosecondsPerSecond) {
        result.tv_nsec -= kNanosecondsPerSecond;
        result.tv_sec += 1;
    }
    result.tv_sec += static_cast<time_t>(ms / 1000);
    return result;
}
