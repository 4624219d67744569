/*
 * Binds one chip address and its transfer settings to a bus, so that callers name only registers.
 * Single-register calls are transfers of length 1 through read() and write(), which add the stored
 * address and settings. Bursts and bit changes hold the bus lock around several such calls, which
 * relies on that lock being recursive, since a bus may take it again inside each transfer.
 */
#include "runtime/hw/I2cDevice.h"

#include "runtime/OsLockGuard.h"

// Bit 0 is cleared, so 0xA1 is stored as 0xA0. The bus and the settings are kept as pointers and
// must outlive this object.
I2cDevice::I2cDevice(I2cBus* bus, uint8_t address, const I2cBus::Settings* settings)
    : bus_(bus), address_(static_cast<uint8_t>(address & ~1u)), settings_(settings)
{}

void I2cDevice::lock()
{
    bus_->lock();
}

void I2cDevice::unlock()
{
    bus_->unlock();
}

ErrorCode I2cDevice::read(uint32_t registerAddress, uint8_t* data, uint32_t length)
{
    return bus_->read(address_, registerAddress, data, length, settings_);
}

ErrorCode I2cDevice::write(uint32_t registerAddress, const uint8_t* data, uint32_t length)
{
    return bus_->write(address_, registerAddress, data, length, settings_);
}

ErrorCode I2cDevice::readRegister(uint32_t registerAddress, uint8_t* value)
{
    return read(registerAddress, value, 1);
}

ErrorCode I2cDevice::writeRegister(uint32_t registerAddress, uint8_t value)
{
    return write(registerAddress, &value, 1);
}

// Values land in the caller's array as they arrive, so after a failure the entries before the
// failing one already hold new values. A count of 0 succeeds without any transfer.
ErrorCode I2cDevice::readRegisterBurst(I2cRegisterTransfer* transfers, unsigned count)
{
    Os::LockGuard<I2cDevice> guard(this);
    for (unsigned i = 0; i < count; ++i) {
        ErrorCode result = readRegister(transfers[i].registerAddress, &transfers[i].value);
        if (result.hasError()) {
            return result;
        }
    }
    return ErrorCode(ErrorCode::ok);
}

// Nothing is rolled back: registers written before the failing one keep their new values.
ErrorCode I2cDevice::writeRegisterBurst(const I2cRegisterTransfer* transfers, unsigned count)
{
    Os::LockGuard<I2cDevice> guard(this);
    for (unsigned i = 0; i < count; ++i) {
        ErrorCode result = writeRegister(transfers[i].registerAddress, transfers[i].value);
        if (result.hasError()) {
            return result;
        }
    }
    return ErrorCode(ErrorCode::ok);
}

// change maps the old byte to the new one. The write is made even when both are equal.
template <typename Change>
ErrorCode I2cDevice::readModifyWrite(uint32_t registerAddress, Change change)
{
    // The bus stays taken from the read to the write, so no other chip's
    // transfer (or another read-modify-write of this one) gets in between.
    Os::LockGuard<I2cDevice> guard(this);
    uint8_t old = 0;
    ErrorCode result = readRegister(registerAddress, &old);
    if (result.hasError()) {
        return result;
    }
    return writeRegister(registerAddress, change(old));
}

// With old 0xF0, mask 0x3C and value 0x0F, the kept part is 0xC0 and the new part 0x0C, so 0xCC is
// written.
ErrorCode I2cDevice::modifyBits(uint32_t registerAddress, uint8_t mask, uint8_t value)
{
    return readModifyWrite(registerAddress, [=](uint8_t old) {
        return static_cast<uint8_t>((old & ~mask) | (value & mask));
    });
}

ErrorCode I2cDevice::setBits(uint32_t registerAddress, uint8_t bits)
{
    return readModifyWrite(registerAddress,
                           [=](uint8_t old) { return static_cast<uint8_t>(old | bits); });
}

ErrorCode I2cDevice::clearBits(uint32_t registerAddress, uint8_t bits)
{
    return readModifyWrite(registerAddress,
                           [=](uint8_t old) { return static_cast<uint8_t>(old & ~bits); });
}

// Acts on the whole bus, not just on this chip.
ErrorCode I2cDevice::resetBus()
{
    return bus_->reset();
}
