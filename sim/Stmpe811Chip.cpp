/*
 * Keeps the expander's registers as bytes and folds set and clear writes into the one pin state
 * that pinLevels returns.
 */
#include "sim/Stmpe811Chip.h"

namespace sim {

Stmpe811Chip::Stmpe811Chip()
{
    registers_[0x00] = 0x08;  // CHIP_ID
    registers_[0x01] = 0x11;
    registers_[0x02] = 0x03;  // ID_VER
    registers_[kSysCtrl2] = 0x0F;
}

void Stmpe811Chip::store(uint8_t reg, uint8_t value)
{
    // From pins 0x05, setting 0x02 gives 0x07; clearing 0x01 then gives 0x06.
    if (reg == kGpioSetPin) {
        registers_[kGpioMpSta] |= value;
    } else if (reg == kGpioClrPin) {
        registers_[kGpioMpSta] &= static_cast<uint8_t>(~value);
    } else {
        registers_[reg] = value;
    }
}

uint8_t Stmpe811Chip::pinLevels()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return registers_[kGpioMpSta];
}

}  // namespace sim
