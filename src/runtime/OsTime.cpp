/*
 * Reads the monotonic clock into a Time, cutting nanoseconds down to whole microseconds: 1999 ns
 * gives 1.
 */
#include "runtime/OsTime.h"

#include <ctime>

namespace Os {

Time Time::now()
{
    timespec value{};
    clock_gettime(CLOCK_MONOTONIC, &value);
    return Time(Platform::PlatformTimeBase(static_cast<int32_t>(value.tv_sec),
                                           static_cast<int32_t>(value.tv_nsec / 1000)));
}

}  // namespace Os
