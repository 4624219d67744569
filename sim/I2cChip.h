#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

// A chip model on a simulated I2C bus, seen as the wire sees it: a START with
// the chip's address, the bytes of write messages, the bytes it sends back for
// read messages, and the STOP. One model may answer at several addresses
// (the block-select addresses of a small EEPROM).
class I2cChip
{
public:
    virtual ~I2cChip() = default;

    // A START (or repeated START) addressed to the chip: false when it does
    // not acknowledge, for example while an EEPROM write cycle runs.
    virtual bool start(uint8_t address7, bool read)
    {
        (void)address7;
        (void)read;
        return true;
    }
    // The bytes of one write message; false when a byte was not acknowledged.
    virtual bool write(const uint8_t* data, size_t length) = 0;
    virtual void read(uint8_t* data, size_t length) = 0;
    virtual void stop() {}

    // Direct register access for the control socket and tests: false when the
    // model has no such register.
    virtual bool poke(uint32_t registerAddress, uint8_t value) = 0;
    virtual bool peek(uint32_t registerAddress, uint8_t* value) = 0;
};

}  // namespace sim
