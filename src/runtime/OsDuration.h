/*
 * Gives a span of time a type of its own around PlatformTimeBase, converting from and to whole
 * milliseconds; getMs drops any remaining microseconds.
 */
#pragma once

#include "runtime/PlatformTimeBase.h"

namespace Os {

// A span of time.
class Duration
{
public:
    Duration() = default;
    explicit Duration(const Platform::PlatformTimeBase& value) : value_(value) {}

    static Duration inMs(unsigned int ms)
    {
        return Duration(Platform::PlatformTimeBase::fromMs(ms));
    }
    unsigned int getMs() const { return value_.toMs(); }
    const Platform::PlatformTimeBase& getTimeBase() const { return value_; }

private:
    Platform::PlatformTimeBase value_;
};

}  // namespace Os
