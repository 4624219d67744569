#pragma once

#include "sim/Faults.h"
#include "sim/I2cChip.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace sim {

// An EMC2300-family hardware monitor in its LM96000-style register set. The
// first byte of a write sets the register pointer; the pointer moves on with
// every byte. It reports ready (bit 2 of 0x40) once 0x90 was written to
// 0x7F, unless the fault "emc2300:<addr7>" is `stuck` (a chip that never
// gets ready). Reading a tachometer's LSB (0x28, 0x2A, ...) latches its MSB,
// which the next register then reads, as the chip does. Everything else is
// a plain register: readings (0x20-0x27), VID (0x43), PWM duty, zone,
// frequency and manual-control registers, the tachometer modes.
//
// poke/peek reach the registers as the chip holds them; poking a
// tachometer's LSB or MSB changes its count.
class Emc2300Chip : public I2cChip
{
public:
    // The chassis's monitors: motherboard, power tray 1, power tray 2.
    static constexpr uint8_t kHsmbAddress7 = 0x2E;
    static constexpr uint8_t kTray1Address7 = 0x2C;
    static constexpr uint8_t kTray2Address7 = 0x2D;
    static constexpr unsigned kTachometerCount = 4;

    Emc2300Chip(uint8_t address7, Faults& faults);

    bool start(uint8_t address7, bool read) override;
    bool write(const uint8_t* data, size_t length) override;
    void read(uint8_t* data, size_t length) override;
    bool poke(uint32_t registerAddress, uint8_t value) override;
    bool peek(uint32_t registerAddress, uint8_t* value) override;

    // A tachometer's count (0 to 3), as the fan makes it.
    void setTachometer(unsigned index, uint16_t count);

private:
    // Caller holds mutex_.
    uint8_t readRegister(uint8_t reg);
    uint8_t peekRegister(uint8_t reg) const;
    void writeRegister(uint8_t reg, uint8_t value);
    bool neverReady() const;

    std::mutex mutex_;
    Faults& faults_;
    std::string faultTarget_;
    uint8_t registers_[256] = {};
    uint16_t tachometers_[kTachometerCount];
    uint8_t latchedMsb_[kTachometerCount] = {};
    bool initialised_ = false;
    uint8_t pointer_ = 0;
    bool expectPointer_ = false;
};

}  // namespace sim
