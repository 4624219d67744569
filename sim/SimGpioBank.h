#pragma once

#include "runtime/hw/GpioBus.h"
#include "sim/Faults.h"
#include "sim/TransactionLog.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace sim {

// A simulated bank of up to 32 pins. An output reads back the level it drives;
// an input reads the level the outside world puts on it (setInput, or the
// control socket's "pin" command). Pins start as inputs at level 0.
//
// Log lines: "gpio <bank> 3 out 1", "gpio <bank> 3 in", "gpio <bank> 3 = 0"
// (a driven level), "gpio <bank> 3 input 1" (the outside world).
// Faults: "gpio:<bank>"; any fault fails the operation with code 1, as does a
// pin beyond the bank.
class SimGpioBank : public GpioBus
{
public:
    SimGpioBank(const std::string& name, uint8_t pinCount, Faults& faults, TransactionLog& log);

    void setInput(uint8_t pin, bool level);
    const std::string& getName() const { return name_; }
    uint8_t getPinCount() const { return pinCount_; }

    ErrorCode configureInputPin(uint8_t pin) override;
    ErrorCode configureInputMask(uint32_t mask) override;
    ErrorCode configureOutputPin(uint8_t pin, bool level) override;
    ErrorCode configureOutputMask(uint32_t mask, uint32_t values) override;
    ErrorCode getDirectionPin(uint8_t pin, Gpio::Direction_t* direction) override;
    ErrorCode getStatePin(uint8_t pin, bool* level) override;
    ErrorCode getStateBus(uint32_t* values) override;
    ErrorCode getOutputStatePin(uint8_t pin, bool* level) override;
    ErrorCode getOutputStateBus(uint32_t* values) override;
    ErrorCode setStatePin(uint8_t pin, bool level) override;
    ErrorCode setStateBus(uint32_t values) override;
    ErrorCode setStateMask(uint32_t mask, uint32_t values) override;

private:
    bool usable(uint32_t mask);
    uint32_t allPins() const;
    void note(uint32_t mask, const std::string& what);
    void drive(uint32_t mask, uint32_t values);

    std::string name_;
    uint8_t pinCount_;
    Faults& faults_;
    TransactionLog& log_;
    std::mutex mutex_;
    uint32_t outputs_ = 0;  // direction: bit set = output
    uint32_t latch_ = 0;    // driven levels
    uint32_t inputs_ = 0;   // levels from the outside
};

}  // namespace sim
