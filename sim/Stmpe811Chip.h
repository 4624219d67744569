#pragma once

#include "sim/PointerRegisterChip.h"

#include <cstdint>

namespace sim {

// The GPIO side of an STMPE811 expander: writing a mask to GPIO_SET_PIN
// drives those pins high, to GPIO_CLR_PIN low; GPIO_MP_STA reads the pins.
// The other registers keep what is written (the chip id reads 0x0811). The
// first byte of a write sets the register pointer, which moves on with
// every byte.
class Stmpe811Chip : public PointerRegisterChip
{
public:
    static constexpr uint8_t kAddress7 = 0x41;
    static constexpr uint8_t kSysCtrl2 = 0x04;
    static constexpr uint8_t kGpioSetPin = 0x10;
    static constexpr uint8_t kGpioClrPin = 0x11;
    static constexpr uint8_t kGpioMpSta = 0x12;
    static constexpr uint8_t kGpioDir = 0x13;
    static constexpr uint8_t kGpioAf = 0x17;

    Stmpe811Chip();

    // The level the pins are driven to, bit n for GPIO n.
    uint8_t pinLevels();

protected:
    void store(uint8_t reg, uint8_t value) override;
};

}  // namespace sim
