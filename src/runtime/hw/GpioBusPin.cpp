/*
 * Adapts one numbered pin of a bank to the single-pin interface. Calls add the stored pin number,
 * go to the bank's matching per-pin operation and return through fromBus(), which marks failures.
 * No level or direction is remembered here.
 */
#include "runtime/hw/GpioBusPin.h"

namespace {

constexpr unsigned kPinFailed = 2;

// Success passes through unchanged. On failure the bank's own code stays in the result beneath the
// added one.
[[nodiscard]] ErrorCode fromBus(ErrorCode result)
{
    if (result.hasError()) {
        result.addError(kPinFailed);
    }
    return result;
}

}  // namespace

GpioBusPin::GpioBusPin(GpioBus* bus, uint8_t pin) : bus_(bus), pin_(pin) {}

ErrorCode GpioBusPin::configureInput()
{
    return fromBus(bus_->configureInputPin(pin_));
}

ErrorCode GpioBusPin::configureOutput(bool level)
{
    return fromBus(bus_->configureOutputPin(pin_, level));
}

ErrorCode GpioBusPin::getDirection(Direction_t* direction)
{
    return fromBus(bus_->getDirectionPin(pin_, direction));
}

// Replaces the base class default, so the bank decides whether modes can be chosen.
ErrorCode GpioBusPin::configureOutputMode(OutputMode_t mode)
{
    return fromBus(bus_->configureOutputModePin(pin_, mode));
}

ErrorCode GpioBusPin::configurePushPullMode(PushPullMode_t mode)
{
    return fromBus(bus_->configurePushPullModePin(pin_, mode));
}

ErrorCode GpioBusPin::getState(bool* level)
{
    return fromBus(bus_->getStatePin(pin_, level));
}

ErrorCode GpioBusPin::getOutputState(bool* level)
{
    return fromBus(bus_->getOutputStatePin(pin_, level));
}

ErrorCode GpioBusPin::set()
{
    return fromBus(bus_->setStatePin(pin_, true));
}

ErrorCode GpioBusPin::clear()
{
    return fromBus(bus_->setStatePin(pin_, false));
}
