/*
 * Does the arithmetic and ordering for times kept as seconds plus microseconds. The constructors
 * store both parts as given, so callers must pass microseconds below one second for the
 * comparisons to hold.
 */
#include "runtime/PlatformTimeBase.h"

namespace Os {
namespace Platform {

namespace {
constexpr int32_t kMicrosecondsPerSecond = 1000000;
}

PlatformTimeBase::PlatformTimeBase(int32_t seconds, int32_t microseconds)
    : seconds_(seconds), microseconds_(microseconds)
{}

PlatformTimeBase::PlatformTimeBase(const timeval& value)
    : seconds_(static_cast<int32_t>(value.tv_sec)),
      microseconds_(static_cast<int32_t>(value.tv_usec))
{}

PlatformTimeBase PlatformTimeBase::fromMs(unsigned int ms)
{
    // 2345 ms becomes 2 s and 345000 us.
    return PlatformTimeBase(static_cast<int32_t>(ms / 1000),
                            static_cast<int32_t>((ms % 1000) * 1000));
}

unsigned int PlatformTimeBase::toMs() const
{
    // Multiplied as unsigned, so a large count wraps instead of overflowing a signed int.
    return static_cast<unsigned int>(seconds_) * 1000u +
           static_cast<unsigned int>(microseconds_ / 1000);
}

bool PlatformTimeBase::before(const PlatformTimeBase& other) const
{
    return seconds_ < other.seconds_ ||
           (seconds_ == other.seconds_ && microseconds_ < other.microseconds_);
}

bool PlatformTimeBase::after(const PlatformTimeBase& other) const
{
    return other.before(*this);
}

PlatformTimeBase PlatformTimeBase::operator+(const PlatformTimeBase& other) const
{
    int32_t seconds = seconds_ + other.seconds_;
    int32_t microseconds = microseconds_ + other.microseconds_;
    // Carries full seconds over: 1 s 700000 us plus 0 s 600000 us gives 1300000 us, stored as 2 s
    // 300000 us.
    seconds += microseconds / kMicrosecondsPerSecond;
    microseconds %= kMicrosecondsPerSecond;
    return PlatformTimeBase(seconds, microseconds);
}

}  // namespace Platform
}  // namespace Os
