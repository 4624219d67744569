/*
 * Passes single register accesses on to the SMI interface, adds kAccessFailed to a failed result,
 * and builds the masked update from these two steps.
 */
#include "network/MarvellSwitchRegisters.h"

#include "runtime/OsLockGuard.h"

ErrorCode MarvellSwitchRegisters::readRegister(uint8_t device, uint8_t registerAddress,
                                               uint16_t* value)
{
    ErrorCode result = registerInterface_->read(device, registerAddress, value);
    if (result.hasError()) {
        result.addError(kAccessFailed);
    }
    return result;
}

ErrorCode MarvellSwitchRegisters::writeRegister(uint8_t device, uint8_t registerAddress,
                                                uint16_t value)
{
    ErrorCode result = registerInterface_->write(device, registerAddress, value);
    if (result.hasError()) {
        result.addError(kAccessFailed);
    }
    return result;
}

ErrorCode MarvellSwitchRegisters::modifyRegister(uint8_t device, uint8_t registerAddress,
                                                 uint16_t mask, uint16_t bits)
{
    // Held from the read to the write, so that no other holder of this lock changes the register
    // in between and loses its change.
    Os::LockGuard<SmiInterface> guard(registerInterface_);
    uint16_t value = 0;
    ErrorCode result = readRegister(device, registerAddress, &value);
    if (result.hasError()) {
        return result;
    }
    // Bits outside the mask keep their value: 0x1234 with mask 0x00F0 and bits 0x0050 becomes
    // 0x1254.
    return writeRegister(device, registerAddress,
                         static_cast<uint16_t>((value & ~mask) | (bits & mask)));
}
