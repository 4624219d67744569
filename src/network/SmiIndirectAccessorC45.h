#pragma once

#include "runtime/hw/SmiInterface.h"

#include <cstdint>

// Clause-45 registers (a device type and a 16-bit register address) behind a
// command/data register pair of a lower SMI interface: an address-set command
// with the register address in the data register, then the read or write
// command. Not an SmiInterface itself, since its register addresses do not
// fit that interface's five bits.
//
// Every operation holds the lower interface's lock and begins with a busy
// wait, so a write returns after its last command and the next operation
// waits for it. Results as for SmiIndirectAccessor.
class SmiIndirectAccessorC45
{
public:
    struct Settings
    {
        uint8_t smiAddress;
        uint8_t deviceType;  // clause-45 device (MMD) of every command word
        uint8_t commandRegister;
        uint8_t dataRegister;
        uint8_t maxPolls;
    };

    SmiIndirectAccessorC45(SmiInterface* lower, const Settings* settings);

    [[nodiscard]] ErrorCode readC45(uint8_t device, uint16_t registerAddress, uint16_t* value);
    [[nodiscard]] ErrorCode writeC45(uint8_t device, uint16_t registerAddress, uint16_t value);

    [[nodiscard]] ErrorCode readCommandRegister(uint16_t* value);
    [[nodiscard]] ErrorCode writeCommandRegisterForRead(uint8_t device);
    [[nodiscard]] ErrorCode writeCommandRegisterForWrite(uint8_t device);
    [[nodiscard]] ErrorCode writeCommandRegisterForAddressSet(uint8_t device);
    [[nodiscard]] ErrorCode readDataRegister(uint16_t* value);
    [[nodiscard]] ErrorCode writeDataRegister(uint16_t value);
    [[nodiscard]] ErrorCode waitForOperationCompletion();

    const Settings& getSettings() const { return settings_; }

private:
    [[nodiscard]] ErrorCode writeCommand(uint16_t fixedBits, uint8_t device);
    // The wait every operation begins with, then the address-set command.
    [[nodiscard]] ErrorCode setAddress(uint8_t device, uint16_t registerAddress);

    SmiInterface* lower_;
    Settings settings_;
};
