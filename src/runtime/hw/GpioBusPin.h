#pragma once

#include "runtime/hw/Gpio.h"
#include "runtime/hw/GpioBus.h"

#include <cstdint>

// One pin of a bank seen as a Gpio. The bank must outlive its pins.
// A failure of the bank comes back with the code 2 pushed on top of it.
class GpioBusPin : public Gpio
{
public:
    GpioBusPin(GpioBus* bus, uint8_t pin);

    ErrorCode configureInput() override;
    ErrorCode configureOutput(bool level) override;
    ErrorCode getDirection(Direction_t* direction) override;
    ErrorCode configureOutputMode(OutputMode_t mode) override;
    ErrorCode configurePushPullMode(PushPullMode_t mode) override;
    ErrorCode getState(bool* level) override;
    ErrorCode getOutputState(bool* level) override;
    ErrorCode set() override;
    ErrorCode clear() override;

private:
    GpioBus* bus_;
    uint8_t pin_;
};
