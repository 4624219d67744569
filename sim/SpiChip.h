#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

// A chip model on a simulated SPI node. A message selects the chip, runs its
// segments in order (each exchanging `length` bytes; tx is never null, zeros
// stand for "nothing to send") and deselects it.
class SpiChip
{
public:
    virtual ~SpiChip() = default;

    virtual void select() {}
    virtual void transfer(const uint8_t* tx, uint8_t* rx, size_t length, uint8_t bitsPerWord) = 0;
    virtual void deselect() {}

    // Direct register access for the control socket and tests.
    virtual bool poke(uint32_t registerAddress, uint32_t value)
    {
        (void)registerAddress;
        (void)value;
        return false;
    }
    virtual bool peek(uint32_t registerAddress, uint32_t* value)
    {
        (void)registerAddress;
        (void)value;
        return false;
    }
};

}  // namespace sim
