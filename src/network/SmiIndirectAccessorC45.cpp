#include "network/SmiIndirectAccessorC45.h"

#include "network/SmiCommandWord.h"
#include "runtime/OsLockGuard.h"

SmiIndirectAccessorC45::SmiIndirectAccessorC45(SmiInterface* lower, const Settings* settings)
    : lower_(lower), settings_(*settings)
{}

ErrorCode SmiIndirectAccessorC45::readC45(uint8_t device, uint16_t registerAddress, uint16_t* value)
{
    Os::LockGuard<SmiInterface> guard(lower_);
    ErrorCode result = waitForOperationCompletion();
    if (result.hasError()) {
        return result;
    }
    result = writeDataRegister(registerAddress);
    if (result.hasError()) {
        return result;
    }
    result = writeCommandRegisterForAddressSet(device);
    if (result.hasError()) {
        return result;
    }
    // The chip queues the read behind the address set: no wait between them.
    result = writeCommandRegisterForRead(device);
    if (result.hasError()) {
        return result;
    }
    result = waitForOperationCompletion();
    if (result.hasError()) {
        return result;
    }
    return readDataRegister(value);
}

ErrorCode SmiIndirectAccessorC45::writeC45(uint8_t device, uint16_t registerAddress, uint16_t value)
{
    Os::LockGuard<SmiInterface> guard(lower_);
    ErrorCode result = waitForOperationCompletion();
    if (result.hasError()) {
        return result;
    }
    result = writeDataRegister(registerAddress);
    if (result.hasError()) {
        return result;
    }
    result = writeCommandRegisterForAddressSet(device);
    if (result.hasError()) {
        return result;
    }
    // The data register may only change once the address set is done.
    result = waitForOperationCompletion();
    if (result.hasError()) {
        return result;
    }
    result = writeDataRegister(value);
    if (result.hasError()) {
        return result;
    }
    return writeCommandRegisterForWrite(device);
}

ErrorCode SmiIndirectAccessorC45::writeCommand(uint16_t fixedBits, uint8_t device)
{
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
