#include "app/GpioProperty.h"

#include "runtime/LockGuard.h"
#include "runtime/hw/Gpio.h"

GpioProperty::GpioProperty(std::shared_ptr<Gpio> pin, const char* name, unsigned int direction,
                           const char* manual)
    : PropertyBool(name), pin_(std::move(pin)), inverted_(direction == kInverted)
{
    setManual(manual != nullptr ? manual : kDefaultManual);
}

GpioProperty::~GpioProperty() = default;

Bx3ErrorCodes_t GpioProperty::getValue(bool* value)
{
    if (value == nullptr || !pin_) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(getLock());
    bool level = false;
    if (pin_->getState(&level).hasError()) {
        return BX3_INTERNAL_ERROR;
    }
    *value = level != inverted_;
    return BX3_OK;
}

Bx3ErrorCodes_t GpioProperty::setValue(bool value)
{
    if (!pin_) {
        return BX3_INTERNAL_ERROR;
    }
    LockGuard guard(getLock());
    return pin_->setState(value != inverted_).hasError() ? BX3_INTERNAL_ERROR : BX3_OK;
}
