#include "app/Max7314GpioBus.h"

namespace {

constexpr unsigned kBusPinOutOfRange = 2;
constexpr unsigned kDriverFailed = 3;
constexpr uint32_t kAllPins = 0xFFFF;

bool outOfRange(uint8_t pin)
{
    return pin >= Max7314::kPinCount;
}

unsigned short low16(uint32_t bits)
{
    return static_cast<unsigned short>(bits & kAllPins);
}

[[nodiscard]] ErrorCode fromDriver(ErrorCode result)
{
    if (result.hasError()) {
        result.addError(kDriverFailed);
    }
    return result;
}

}  // namespace

Max7314GpioBus::Max7314GpioBus(Max7314* driver) : driver_(driver) {}

ErrorCode Max7314GpioBus::configureInputPin(uint8_t pin)
{
    if (outOfRange(pin)) {
        return ErrorCode(kBusPinOutOfRange);
    }
    return fromDriver(driver_->configureDirectionPin(pin, Max7314::input));
}

ErrorCode Max7314GpioBus::configureInputMask(uint32_t mask)
{
    return fromDriver(driver_->configureDirectionMask(low16(mask), Max7314::input));
}

ErrorCode Max7314GpioBus::configureOutputPin(uint8_t pin, bool level)
{
    if (outOfRange(pin)) {
        return ErrorCode(kBusPinOutOfRange);
    }
    ErrorCode result = driver_->writePin(pin, level);
    if (result.hasError()) {
        return fromDriver(result);
    }
    return fromDriver(driver_->configureDirectionPin(pin, Max7314::output));
}

ErrorCode Max7314GpioBus::configureOutputMask(uint32_t mask, uint32_t values)
{
    ErrorCode result = driver_->writeBusMask(low16(mask), low16(values));
    if (result.hasError()) {
        return fromDriver(result);
    }
    return fromDriver(driver_->configureDirectionMask(low16(mask), Max7314::output));
}

ErrorCode Max7314GpioBus::getDirectionPin(uint8_t pin, Gpio::Direction_t* direction)
{
    if (outOfRange(pin)) {
        return ErrorCode(kBusPinOutOfRange);
    }
    Max7314::PortDirection_t chip = Max7314::input;
    ErrorCode result = driver_->getPinDirection(pin, &chip);
    if (result.hasError()) {
        return fromDriver(result);
    }
    *direction = chip == Max7314::output ? Gpio::output : Gpio::input;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Max7314GpioBus::getStatePin(uint8_t pin, bool* level)
{
    if (outOfRange(pin)) {
        return ErrorCode(kBusPinOutOfRange);
    }
    return fromDriver(driver_->readPin(pin, level));
}

ErrorCode Max7314GpioBus::getStateBus(uint32_t* values)
{
    unsigned short levels = 0;
    ErrorCode result = driver_->readBus(&levels);
    if (result.hasError()) {
        return fromDriver(result);
    }
    *values = levels;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Max7314GpioBus::getOutputStatePin(uint8_t pin, bool* level)
{
    if (outOfRange(pin)) {
        return ErrorCode(kBusPinOutOfRange);
    }
    return fromDriver(driver_->readOutputStatePin(pin, level));
}

ErrorCode Max7314GpioBus::getOutputStateBus(uint32_t* values)
{
    unsigned short levels = 0;
    ErrorCode result = driver_->readOutputStateBus(&levels);
    if (result.hasError()) {
        return fromDriver(result);
    }
    *values = levels;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Max7314GpioBus::setStatePin(uint8_t pin, bool level)
{
    if (outOfRange(pin)) {
        return ErrorCode(kBusPinOutOfRange);
    }
    return fromDriver(driver_->writePin(pin, level));
}

ErrorCode Max7314GpioBus::setStateBus(uint32_t values)
{
    return fromDriver(driver_->writeBusMask(low16(kAllPins), low16(values)));
}

ErrorCode Max7314GpioBus::setStateMask(uint32_t mask, uint32_t values)
{
    return fromDriver(driver_->writeBusMask(low16(mask), low16(values)));
}
