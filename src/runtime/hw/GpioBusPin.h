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

    [[nodiscard]] ErrorCode configureInput() override;
    [[nodiscard]] ErrorCode configureOutput(bool level) override;
    [[nodiscard]] ErrorCode getDirection(Direction_t* direction) override;
    [[nodiscard]] ErrorCode configureOutputMode(OutputMode_t mode) override;
    [[nodiscard]] ErrorCode configurePushPullMode(PushPullMode_t mode) override;
    [[nodiscard]] ErrorCode getState(bool* level) override;
    [[nodiscard]] ErrorCode getOutputState(bool* level) override;
    [[nodiscard]] ErrorCode set() override;
    [[nodiscard]] ErrorCode clear() override;

private:
    GpioBus* bus_;
    uint8_t pin_;
};
