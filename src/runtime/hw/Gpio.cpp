/*
 * Default answers for a pin: both mode setters fail with code 1, and setState() forwards to set()
 * or clear().
 */
#include "runtime/hw/Gpio.h"

namespace {
constexpr unsigned kNotSupported = 1;
}

ErrorCode Gpio::configureOutputMode(OutputMode_t)
{
    return ErrorCode(kNotSupported);
}

ErrorCode Gpio::configurePushPullMode(PushPullMode_t)
{
    return ErrorCode(kNotSupported);
}

ErrorCode Gpio::setState(bool level)
{
    return level ? set() : clear();
}
