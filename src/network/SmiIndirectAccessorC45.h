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

    ErrorCode readC45(uint8_t device, uint16_t registerAddress, uint16_t* value);
    ErrorCode writeC45(uint8_t device, uint16_t registerAddress, uint16_t value);

    ErrorCode readCommandRegister(uint16_t* value);
    ErrorCode writeCommandRegisterForRead(uint8_t device);
    ErrorCode writeCommandRegisterForWrite(uint8_t device);
    ErrorCode writeCommandRegisterForAddressSet(uint8_t device);
    ErrorCode readDataRegister(uint16_t* value);
    ErrorCode writeDataRegister(uint16_t value);
    ErrorCode waitForOperationCompletion();

    const Settings& getSettings() const { return settings_; }

private:
    ErrorCode writeCommand(uint16_t fixedBits, uint8_t device);
    // The wait every operation begins with, then the address-set command.
    ErrorCode setAddress(uint8_t device, uint16_t registerAddress);

    SmiInterface* lower_;
    Settings settings_;
};
