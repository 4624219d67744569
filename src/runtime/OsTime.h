#pragma once

#include "runtime/OsDuration.h"
#include "runtime/PlatformTimeBase.h"

namespace Os {

// An instant for the drivers' poll deadlines. It reads the monotonic clock,
// not the time of day: setting the date must neither stretch a 20 ms poll
// into hours nor end it at once.
class Time
{
public:
    Time() = default;
    explicit Time(const Platform::PlatformTimeBase& value) : value_(value) {}

    static Time now();

    Time operator+(const Duration& duration) const { return Time(value_ + duration.getTimeBase()); }
    bool operator<(const Time& other) const { return value_.before(other.value_); }
    bool operator>(const Time& other) const { return value_.after(other.value_); }
    const Platform::PlatformTimeBase& getTimeBase() const { return value_; }

private:
    Platform::PlatformTimeBase value_;
};

}  // namespace Os
