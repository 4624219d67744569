#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/OsLock.h"
#include "runtime/hw/I2cBus.h"

#include <cstdint>

// One chip at one address on an I2C bus, with byte-register operations.
// lock() is the bus lock: holding it keeps every other chip of the bus out.
class I2cDevice : public Os::Lock
{
public:
    struct I2cRegisterTransfer
    {
        uint32_t registerAddress;
        uint8_t value;
    };

    // address: the 8-bit form; bit 0 is dropped.
    I2cDevice(I2cBus* bus, uint8_t address, const I2cBus::Settings* settings);

    void lock() override;
    void unlock() override;

    [[nodiscard]] virtual ErrorCode read(uint32_t registerAddress, uint8_t* data, uint32_t length);
    [[nodiscard]] virtual ErrorCode write(uint32_t registerAddress, const uint8_t* data,
                                          uint32_t length);
    [[nodiscard]] virtual ErrorCode readRegister(uint32_t registerAddress, uint8_t* value);
    [[nodiscard]] virtual ErrorCode writeRegister(uint32_t registerAddress, uint8_t value);
    // Stop at the first failing transfer and return its result.
    [[nodiscard]] virtual ErrorCode readRegisterBurst(I2cRegisterTransfer* transfers,
                                                      unsigned count);
    [[nodiscard]] virtual ErrorCode writeRegisterBurst(const I2cRegisterTransfer* transfers,
                                                       unsigned count);
    // Read-modify-write: (old & ~mask) | (value & mask); nothing is written when the read fails.
    [[nodiscard]] virtual ErrorCode modifyBits(uint32_t registerAddress, uint8_t mask,
                                               uint8_t value);
    [[nodiscard]] virtual ErrorCode setBits(uint32_t registerAddress, uint8_t bits);
    [[nodiscard]] virtual ErrorCode clearBits(uint32_t registerAddress, uint8_t bits);
    [[nodiscard]] virtual ErrorCode resetBus();

    uint8_t getAddress() const { return address_; }

private:
    template <typename Change>
    [[nodiscard]] ErrorCode readModifyWrite(uint32_t registerAddress, Change change);

    I2cBus* bus_;
    uint8_t address_;
    const I2cBus::Settings* settings_;
};
