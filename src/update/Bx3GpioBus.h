#pragma once

#include "runtime/IpV4Address.h"
#include "runtime/hw/GpioBus.h"

#include <map>

// The sixteen slots' reset lines as the "setReset" properties of a
// controller's text protocol, by the reset-pin numbers of the 16-slot
// table. Pins can only be driven; every other operation answers an error
// (or, for the single-pin reads, success without a level).
class Bx3GpioBus : public GpioBus
{
public:
    static constexpr unsigned int kUnknownPin = 3;

    // The namespace path is borrowed; null: the caller's network.
    Bx3GpioBus(const IpV4Address& server, const char* netnsPath);

    [[nodiscard]] ErrorCode configureInputPin(uint8_t pin) override;
    [[nodiscard]] ErrorCode configureInputMask(uint32_t mask) override;
    [[nodiscard]] ErrorCode configureOutputPin(uint8_t pin, bool level) override;
    [[nodiscard]] ErrorCode configureOutputMask(uint32_t mask, uint32_t values) override;
    [[nodiscard]] ErrorCode getDirectionPin(uint8_t pin, Gpio::Direction_t* direction) override;
    [[nodiscard]] ErrorCode getStatePin(uint8_t pin, bool* level) override;
    [[nodiscard]] ErrorCode getStateBus(uint32_t* values) override;
    [[nodiscard]] ErrorCode getOutputStatePin(uint8_t pin, bool* level) override;
    [[nodiscard]] ErrorCode getOutputStateBus(uint32_t* values) override;
    // 3 for a pin outside the table (nothing is sent); 2 when the line
    // could not be sent.
    [[nodiscard]] ErrorCode setStatePin(uint8_t pin, bool level) override;
    [[nodiscard]] ErrorCode setStateBus(uint32_t values) override;
    [[nodiscard]] ErrorCode setStateMask(uint32_t mask, uint32_t values) override;

    const std::map<int, const char*>& getPinPaths() const { return pinPaths_; }

private:
    const IpV4Address server_;
    const char* netnsPath_;
    const std::map<int, const char*> pinPaths_;
};
