#include "sim/Stmpe811Chip.h"

#include <cstring>

namespace sim {

Stmpe811Chip::Stmpe811Chip()
{
    memset(registers_, 0, sizeof(registers_));
    registers_[0x00] = 0x08;  // CHIP_ID
    registers_[0x01] = 0x11;
    registers_[0x02] = 0x03;  // ID_VER
    registers_[kSysCtrl2] = 0x0F;
}

bool Stmpe811Chip::start(uint8_t, bool read)
{
    std::lock_guard<std::mutex> guard(mutex_);
    expectPointer_ = !read;
    return true;
}

void Stmpe811Chip::store(uint8_t reg, uint8_t value)
{
    if (reg == kGpioSetPin) {
        registers_[kGpioMpSta] |= value;
    } else if (reg == kGpioClrPin) {
        registers_[kGpioMpSta] &= static_cast<uint8_t>(~value);
    } else {
        registers_[reg] = value;
    }
}

bool Stmpe811Chip::write(const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    size_t i = 0;
    if (expectPointer_ && length > 0) {
        pointer_ = data[i++];
        expectPointer_ = false;
    }
    for (; i < length; ++i) {
        store(pointer_++, data[i]);
    }
    return true;
}

void Stmpe811Chip::read(uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < length; ++i) {
        data[i] = registers_[pointer_++];
    }
}

bool Stmpe811Chip::poke(uint32_t registerAddress, uint8_t value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (registerAddress > 0xFF) {
        return false;
    }
    registers_[registerAddress] = value;
    return true;
}

bool Stmpe811Chip::peek(uint32_t registerAddress, uint8_t* value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (registerAddress > 0xFF) {
        return false;
    }
    *value = registers_[registerAddress];
    return true;
}

uint8_t Stmpe811Chip::pinLevels()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return registers_[kGpioMpSta];
}

}  // namespace sim
