/*
 * Default mode setters of a pin bank: they ignore their arguments and fail with code 1, so a bank
 * with selectable modes must override them.
 */
#include "runtime/hw/GpioBus.h"

namespace {
constexpr unsigned kBusNotSupported = 1;
}

ErrorCode GpioBus::configureOutputModePin(uint8_t, Gpio::OutputMode_t)
{
    return ErrorCode(kBusNotSupported);
}

ErrorCode GpioBus::configureOutputModeMask(uint32_t, Gpio::OutputMode_t)
{
    return ErrorCode(kBusNotSupported);
}

ErrorCode GpioBus::configurePushPullModePin(uint8_t, Gpio::PushPullMode_t)
{
    return ErrorCode(kBusNotSupported);
}

ErrorCode GpioBus::configurePushPullModeMask(uint32_t, Gpio::PushPullMode_t)
{
    return ErrorCode(kBusNotSupported);
}
