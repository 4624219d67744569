#pragma once

#include <sys/time.h>

#include <cstdint>

namespace Os {
namespace Platform {

// Seconds and microseconds, both signed 32-bit as in the target's timeval.
class PlatformTimeBase
{
public:
    PlatformTimeBase() = default;
    PlatformTimeBase(int32_t seconds, int32_t microseconds);
    explicit PlatformTimeBase(const timeval& value);

    static PlatformTimeBase fromMs(unsigned int ms);
    // 32-bit like the counts it is compared with; wraps past 49.7 days.
    unsigned int toMs() const;

    bool before(const PlatformTimeBase& other) const;
    bool after(const PlatformTimeBase& other) const;
    PlatformTimeBase operator+(const PlatformTimeBase& other) const;

    int32_t getSeconds() const { return seconds_; }
    int32_t getMicroseconds() const { return microseconds_; }

private:
    int32_t seconds_ = 0;
    int32_t microseconds_ = 0;
};

}  // namespace Platform
}  // namespace Os
