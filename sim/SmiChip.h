#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace sim {

// A device on the simulated SMI (MDIO) bus: 32 registers of 16 bits. Switch
// models with indirect access override read and write.
class SmiChip
{
public:
    virtual ~SmiChip() = default;

    virtual uint16_t read(uint8_t registerAddress)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return registers_[registerAddress & 0x1F];
    }
    virtual void write(uint8_t registerAddress, uint16_t value)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        registers_[registerAddress & 0x1F] = value;
    }

private:
    std::mutex mutex_;
    std::array<uint16_t, 32> registers_{};
};

}  // namespace sim
