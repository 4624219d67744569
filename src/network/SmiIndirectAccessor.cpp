/*
 * Turns one register access into a short sequence on the lower interface. A read sends a command
 * word, polls the command register until the busy bit clears and then fetches the data register; a
 * write fills the data register before it sends the command. The steps are chained on ErrorCode,
 * so the first failure skips the rest and is what the caller gets. Both sequences run under a
 * guard on this accessor, while the single-step methods take no lock themselves.
 */
#include "network/SmiIndirectAccessor.h"

#include "network/SmiCommandWord.h"
#include "runtime/OsLockGuard.h"

const SmiIndirectAccessor::Settings SmiIndirectAccessor::defaultSettings = {0, 0, 1, 20};

SmiIndirectAccessor::SmiIndirectAccessor(SmiInterface* lower)
    : SmiIndirectAccessor(lower, &defaultSettings)
{}

SmiIndirectAccessor::SmiIndirectAccessor(SmiInterface* lower, const Settings* settings)
    : lower_(lower), settings_(*settings)
{}

void SmiIndirectAccessor::lock()
{
    lower_->lock();
}

void SmiIndirectAccessor::unlock()
{
    lower_->unlock();
}

uint16_t SmiIndirectAccessor::readCommand(uint8_t device, uint8_t registerAddress)
{
    // Device 3, register 2 gives 0x9800 | 0x60 | 0x02 = 0x9862. Both numbers are cut to five bits,
    // so device 35 would give the same word as device 3.
    return SmiCommandWord::make(SmiCommandWord::kClause22Read, device, registerAddress);
}

uint16_t SmiIndirectAccessor::writeCommand(uint8_t device, uint8_t registerAddress)
{
    return SmiCommandWord::make(SmiCommandWord::kClause22Write, device, registerAddress);
}

ErrorCode SmiIndirectAccessor::read(uint8_t device, uint8_t registerAddress, uint16_t* value)
{
    Os::LockGuard<SmiInterface> guard(this);
    ErrorCode result = writeCommandRegisterForRead(device, registerAddress);
    if (!result.hasError()) {
        result = waitForOperationCompletion();
    }
    if (!result.hasError()) {
        // Reached only after the busy bit has cleared, or at once with maxPolls 0. After an
        // earlier failure value is not written.
        result = readDataRegister(value);
    }
    return result;
}

ErrorCode SmiIndirectAccessor::write(uint8_t device, uint8_t registerAddress, uint16_t value)
{
    Os::LockGuard<SmiInterface> guard(this);
    // The data goes first because the command word starts the transfer; in the other order the
    // chip would send the previous contents.
    ErrorCode result = writeDataRegister(value);
    if (!result.hasError()) {
        result = writeCommandRegisterForWrite(device, registerAddress);
    }
    if (!result.hasError()) {
        result = waitForOperationCompletion();
    }
    return result;
}

ErrorCode SmiIndirectAccessor::readCommandRegister(uint16_t* value)
{
    return lower_->read(settings_.smiAddress, settings_.commandRegister, value);
}

ErrorCode SmiIndirectAccessor::writeCommandRegisterForRead(uint8_t device, uint8_t registerAddress)
{
    return lower_->write(settings_.smiAddress, settings_.commandRegister,
                         readCommand(device, registerAddress));
}

ErrorCode SmiIndirectAccessor::writeCommandRegisterForWrite(uint8_t device, uint8_t registerAddress)
{
    return lower_->write(settings_.smiAddress, settings_.commandRegister,
                         writeCommand(device, registerAddress));
}

ErrorCode SmiIndirectAccessor::readDataRegister(uint16_t* value)
{
    return lower_->read(settings_.smiAddress, settings_.dataRegister, value);
}

ErrorCode SmiIndirectAccessor::writeDataRegister(uint16_t value)
{
    return lower_->write(settings_.smiAddress, settings_.dataRegister, value);
}

ErrorCode SmiIndirectAccessor::waitForOperationCompletion()
{
    return SmiCommandWord::waitWhileBusy(
        settings_.maxPolls, [this](uint16_t* word) { return readCommandRegister(word); });
}
