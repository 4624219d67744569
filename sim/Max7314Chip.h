#pragma once

#include "sim/I2cChip.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace sim {

// A MAX7314 port expander: 16 pins, each an input (the level the outside
// world puts on it) or an output (the level of the output register). The
// first byte of a write sets the register pointer; the pointer moves on with
// every byte. The input registers are read-only.
//
// poke/peek of the input registers (0x00, 0x01) set and read the outside
// levels, so a test or the control socket can drive the input pins. Nothing
// outside pulls a pin up: it reads low until something drives it (a board
// seated in the slot of that pin).
class Max7314Chip : public I2cChip
{
public:
    static constexpr uint8_t kAddress7 = 0x20;
    static constexpr uint8_t kRegisterCount = 0x18;  // up to the last intensity register

    Max7314Chip();

    bool start(uint8_t address7, bool read) override;
    bool write(const uint8_t* data, size_t length) override;
    void read(uint8_t* data, size_t length) override;
    bool poke(uint32_t registerAddress, uint8_t value) override;
    bool peek(uint32_t registerAddress, uint8_t* value) override;

    // What pin n shows: its output level when it is an output, else the
    // outside level.
    bool level(unsigned pin);
    bool isOutput(unsigned pin);
    // The level the outside world puts on one pin.
    void setOutside(unsigned pin, bool high);

    // Bit n set: pin n is an output driven low. The observer hears every
    // change of that set, after the write that made it, outside the chip's
    // lock (so it may read the chip).
    using HeldObserver = std::function<void(uint16_t held)>;
    void setHeldObserver(HeldObserver observer);
    uint16_t heldPins();

private:
    uint8_t readRegister(uint8_t reg) const;
    bool writeRegisters(const uint8_t* data, size_t length);
    // Caller holds mutex_.
    uint16_t heldLocked() const;
    // Tells the observer when the held set differs from before.
    void reportHeld(uint16_t before);

    std::mutex mutex_;
    uint8_t registers_[kRegisterCount];
    uint16_t outside_ = 0;
    HeldObserver heldObserver_;
    uint8_t pointer_ = 0;
    bool expectPointer_ = false;
};

}  // namespace sim
