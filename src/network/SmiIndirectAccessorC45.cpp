/*
 * Runs each clause-45 access as two commands that share one data register: the address set takes
 * the register address from it, then the read leaves its result there or the write takes the value
 * from it. The busy waits keep one use of that register from overwriting another. As in the
 * clause-22 accessor, the first failing step ends the sequence and its code is returned.
 */
#include "network/SmiIndirectAccessorC45.h"

#include "network/SmiCommandWord.h"
#include "runtime/OsLockGuard.h"

SmiIndirectAccessorC45::SmiIndirectAccessorC45(SmiInterface* lower, const Settings* settings)
    : lower_(lower), settings_(*settings)
{}

ErrorCode SmiIndirectAccessorC45::readC45(uint8_t device, uint16_t registerAddress, uint16_t* value)
{
    // Locks the lower interface directly and keeps it for the whole sequence. Another command
    // between the address set and the data read would replace the address or the data this read
    // depends on.
    Os::LockGuard<SmiInterface> guard(lower_);
    ErrorCode result = setAddress(device, registerAddress);
    // The chip queues the read behind the address set: no wait between them.
    if (!result.hasError()) {
        result = writeCommandRegisterForRead(device);
    }
    if (!result.hasError()) {
        result = waitForOperationCompletion();
    }
    if (!result.hasError()) {
        result = readDataRegister(value);
    }
    return result;
}

ErrorCode SmiIndirectAccessorC45::writeC45(uint8_t device, uint16_t registerAddress, uint16_t value)
{
    Os::LockGuard<SmiInterface> guard(lower_);
    ErrorCode result = setAddress(device, registerAddress);
    // The data register may only change once the address set is done.
    if (!result.hasError()) {
        result = waitForOperationCompletion();
    }
    if (!result.hasError()) {
        result = writeDataRegister(value);
    }
    if (!result.hasError()) {
        result = writeCommandRegisterForWrite(device);
    }
    // The write command may still be running here. If its busy bit stays set, the timeout shows up
    // as the result of the next operation, from the wait in setAddress().
    return result;
}

ErrorCode SmiIndirectAccessorC45::setAddress(uint8_t device, uint16_t registerAddress)
{
    // An earlier writeC45() may have left its command running, and the chip may still need the
    // data register that is overwritten next.
    ErrorCode result = waitForOperationCompletion();
    if (!result.hasError()) {
        result = writeDataRegister(registerAddress);
    }
    if (!result.hasError()) {
        result = writeCommandRegisterForAddressSet(device);
    }
    return result;
}

ErrorCode SmiIndirectAccessorC45::writeCommand(uint16_t fixedBits, uint8_t device)
{
    // The low five bits carry the device type from the settings, not a register. With device 3 and
    // device type 7 the address set is 0x8067, the write 0x8467 and the read 0x8C67.
    return lower_->write(settings_.smiAddress, settings_.commandRegister,
                         SmiCommandWord::make(fixedBits, device, settings_.deviceType));
}

ErrorCode SmiIndirectAccessorC45::readCommandRegister(uint16_t* value)
{
    return lower_->read(settings_.smiAddress, settings_.commandRegister, value);
}

ErrorCode SmiIndirectAccessorC45::writeCommandRegisterForRead(uint8_t device)
{
    return writeCommand(SmiCommandWord::kClause45Read, device);
}

ErrorCode SmiIndirectAccessorC45::writeCommandRegisterForWrite(uint8_t device)
{
    return writeCommand(SmiCommandWord::kClause45Write, device);
}

ErrorCode SmiIndirectAccessorC45::writeCommandRegisterForAddressSet(uint8_t device)
{
    return writeCommand(SmiCommandWord::kClause45AddressSet, device);
}

ErrorCode SmiIndirectAccessorC45::readDataRegister(uint16_t* value)
{
    return lower_->read(settings_.smiAddress, settings_.dataRegister, value);
}

ErrorCode SmiIndirectAccessorC45::writeDataRegister(uint16_t value)
{
    return lower_->write(settings_.smiAddress, settings_.dataRegister, value);
}

ErrorCode SmiIndirectAccessorC45::waitForOperationCompletion()
{
    return SmiCommandWord::waitWhileBusy(
        settings_.maxPolls, [this](uint16_t* word) { return readCommandRegister(word); });
}
