#pragma once

#include "sim/I2cChip.h"

#include <cstdint>
#include <mutex>

namespace sim {

// The GPIO side of an STMPE811 expander: writing a mask to GPIO_SET_PIN
// drives those pins high, to GPIO_CLR_PIN low; GPIO_MP_STA reads the pins.
// The other registers keep what is written (the chip id reads 0x0811). The
// first byte of a write sets the register pointer, which moves on with
// every byte.
class Stmpe811Chip : public I2cChip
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

    bool start(uint8_t address7, bool read) override;
    bool write(const uint8_t* data, size_t length) override;
    void read(uint8_t* data, size_t length) override;
    bool poke(uint32_t registerAddress, uint8_t value) override;
    bool peek(uint32_t registerAddress, uint8_t* value) override;

    // The level the pins are driven to, bit n for GPIO n.
    uint8_t pinLevels();

private:
    void store(uint8_t reg, uint8_t value);

    std::mutex mutex_;
    uint8_t registers_[256];
    uint8_t pointer_ = 0;
    bool expectPointer_ = false;
};

}  // namespace sim
