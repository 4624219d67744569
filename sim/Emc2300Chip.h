#pragma once

#include "sim/Faults.h"
#include "sim/PointerRegisterChip.h"

#include <cstdint>
#include <string>

namespace sim {

// An EMC2300-family hardware monitor in its LM96000-style register set. It
// reports ready (bit 2 of 0x40) once 0x90 was written to 0x7F, unless the
// fault "emc2300:<addr7>" is `stuck` (a chip that never gets ready).
// Reading a tachometer's LSB (0x28, 0x2A, ...) latches its MSB, which the
// next register then reads, as the chip does. The readings (0x20-0x2F), the
// identification and the VID inputs (0x43) ignore writes; the PWM duty,
// zone, frequency, manual-control and tachometer-mode registers keep them.
//
// poke/peek reach the registers as the chip holds them; poking a
// tachometer's LSB or MSB changes its count.
class Emc2300Chip : public PointerRegisterChip
{
public:
    // The chassis's monitors: motherboard, power tray 1, power tray 2.
    static constexpr uint8_t kHsmbAddress7 = 0x2E;
    static constexpr uint8_t kTray1Address7 = 0x2C;
    static constexpr uint8_t kTray2Address7 = 0x2D;
    static constexpr unsigned kTachometerCount = 4;

    Emc2300Chip(uint8_t address7, Faults& faults);

    // A tachometer's count (0 to 3), as the fan makes it.
    void setTachometer(unsigned index, uint16_t count);

protected:
    void store(uint8_t reg, uint8_t value) override;
    uint8_t fetch(uint8_t reg) override;
    void pokeRegister(uint8_t reg, uint8_t value) override;
    uint8_t peekRegister(uint8_t reg) override;

private:
    bool neverReady() const;

    Faults& faults_;
    std::string faultTarget_;
    uint16_t tachometers_[kTachometerCount];
    uint8_t latchedMsb_[kTachometerCount] = {};
    bool initialised_ = false;
};

}  // namespace sim
