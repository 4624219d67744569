#pragma once

#include "app/Max7314.h"
#include "runtime/hw/GpioBus.h"

// A MAX7314 seen as a GpioBus of 16 pins, so single pins can be handed out
// as GpioBusPin. Pins above 15 give code 2; a failure of the driver comes
// back with code 3 pushed on top of it.
class Max7314GpioBus : public GpioBus
{
public:
    // The driver is referenced and must outlive the bus.
    explicit Max7314GpioBus(Max7314* driver);

    [[nodiscard]] ErrorCode configureInputPin(uint8_t pin) override;
    [[nodiscard]] ErrorCode configureInputMask(uint32_t mask) override;
    // The level is written before the direction, so the pin starts driving
    // at the requested level; a failed level write leaves the direction alone.
    [[nodiscard]] ErrorCode configureOutputPin(uint8_t pin, bool level) override;
    [[nodiscard]] ErrorCode configureOutputMask(uint32_t mask, uint32_t values) override;
    [[nodiscard]] ErrorCode getDirectionPin(uint8_t pin, Gpio::Direction_t* direction) override;
    [[nodiscard]] ErrorCode getStatePin(uint8_t pin, bool* level) override;
    [[nodiscard]] ErrorCode getStateBus(uint32_t* values) override;
    [[nodiscard]] ErrorCode getOutputStatePin(uint8_t pin, bool* level) override;
    [[nodiscard]] ErrorCode getOutputStateBus(uint32_t* values) override;
    [[nodiscard]] ErrorCode setStatePin(uint8_t pin, bool level) override;
    [[nodiscard]] ErrorCode setStateBus(uint32_t values) override;
    [[nodiscard]] ErrorCode setStateMask(uint32_t mask, uint32_t values) override;

private:
    Max7314* driver_;
};
