/*
 * Abstract interface to a bank of pins, addressed one at a time by number or several at once by a
 * 32-bit mask. Operations report success or failure as an ErrorCode and hand what they read back
 * through pointers. The output-mode and push-pull-mode calls have default bodies, while the other
 * operations are pure and must come from a concrete bank.
 */
#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/hw/Gpio.h"

#include <cstdint>

// A bank of up to 32 pins, numbered from 0; bit n of a mask or value is pin n.
class GpioBus
{
public:
    virtual ~GpioBus() = default;

    [[nodiscard]] virtual ErrorCode configureInputPin(uint8_t pin) = 0;
    [[nodiscard]] virtual ErrorCode configureInputMask(uint32_t mask) = 0;
    [[nodiscard]] virtual ErrorCode configureOutputPin(uint8_t pin, bool level) = 0;
    [[nodiscard]] virtual ErrorCode configureOutputMask(uint32_t mask, uint32_t values) = 0;
    [[nodiscard]] virtual ErrorCode getDirectionPin(uint8_t pin, Gpio::Direction_t* direction) = 0;
    // Not pure: a bank without selectable modes simply inherits the failing default.
    [[nodiscard]] virtual ErrorCode configureOutputModePin(uint8_t pin, Gpio::OutputMode_t mode);
    [[nodiscard]] virtual ErrorCode configureOutputModeMask(uint32_t mask, Gpio::OutputMode_t mode);
    [[nodiscard]] virtual ErrorCode configurePushPullModePin(uint8_t pin,
                                                             Gpio::PushPullMode_t mode);
    [[nodiscard]] virtual ErrorCode configurePushPullModeMask(uint32_t mask,
                                                              Gpio::PushPullMode_t mode);
    [[nodiscard]] virtual ErrorCode getStatePin(uint8_t pin, bool* level) = 0;
    [[nodiscard]] virtual ErrorCode getStateBus(uint32_t* values) = 0;
    [[nodiscard]] virtual ErrorCode getOutputStatePin(uint8_t pin, bool* level) = 0;
    [[nodiscard]] virtual ErrorCode getOutputStateBus(uint32_t* values) = 0;
    [[nodiscard]] virtual ErrorCode setStatePin(uint8_t pin, bool level) = 0;
    [[nodiscard]] virtual ErrorCode setStateBus(uint32_t values) = 0;
    // Bit n of both arguments speaks of pin n: mask 0x06 with values 0x02 asks for pin 1 high and
    // pin 2 low.
    [[nodiscard]] virtual ErrorCode setStateMask(uint32_t mask, uint32_t values) = 0;
};
