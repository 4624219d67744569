#include "app/Max7314.h"

#include "runtime/LockGuard.h"

namespace {

constexpr unsigned kPinOutOfRange = 2;
constexpr unsigned kTransferFailed = 1;
constexpr uint8_t kConfiguration = 0x0C;
constexpr uint8_t kMasterIntensity = 0x0F;
constexpr uint8_t kFullIntensity = 0xFF;

uint8_t registerOf(uint8_t firstRegister, unsigned char pin)
{
    return static_cast<uint8_t>(firstRegister + pin / 8);
}

uint8_t bitOf(unsigned char pin)
{
    return static_cast<uint8_t>(1u << (pin % 8));
}

}  // namespace

const I2cBus::Settings Max7314::I2cSettings = {0, 1000, 400000, 1};

Max7314::Max7314(I2cDevice* device) : device_(device) {}

ErrorCode Max7314::transferFailed(ErrorCode result)
{
    result.addError(kTransferFailed);
    return result;
}

ErrorCode Max7314::init()
{
    ErrorCode result = device_->writeRegister(kConfigurationRegister, kConfiguration);
    if (result.hasError()) {
        return transferFailed(result);
    }
    result = device_->writeRegister(kMasterIntensityRegister, kMasterIntensity);
    if (result.hasError()) {
        return transferFailed(result);
    }
    for (uint8_t i = 0; i < kIntensityRegisterCount; ++i) {
        result = device_->writeRegister(static_cast<uint8_t>(kFirstIntensityRegister + i),
                                        kFullIntensity);
        if (result.hasError()) {
            return transferFailed(result);
        }
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Max7314::readBit(uint8_t firstRegister, unsigned char pin, bool* bit)
{
    if (pin >= kPinCount) {
        return ErrorCode(kPinOutOfRange);
    }
    uint8_t value = 0;
    ErrorCode result = device_->readRegister(registerOf(firstRegister, pin), &value);
    if (result.hasError()) {
        return transferFailed(result);
    }
    *bit = (value & bitOf(pin)) != 0;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Max7314::readPair(uint8_t firstRegister, unsigned short* value)
{
    uint8_t bytes[2] = {0, 0};
    ErrorCode result = device_->read(firstRegister, bytes, sizeof(bytes));
    if (result.hasError()) {
        return transferFailed(result);
    }
    *value = static_cast<unsigned short>(bytes[0] | bytes[1] << 8);
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Max7314::changeBit(uint8_t firstRegister, unsigned char pin, bool set)
{
    if (pin >= kPinCount) {
        return ErrorCode(kPinOutOfRange);
    }
    const uint8_t reg = registerOf(firstRegister, pin);
    LockGuard guard(changeLock_);
    uint8_t value = 0;
    ErrorCode result = device_->readRegister(reg, &value);
    if (result.hasError()) {
        return transferFailed(result);
    }
    value =
        set ? static_cast<uint8_t>(value | bitOf(pin)) : static_cast<uint8_t>(value & ~bitOf(pin));
    result = device_->writeRegister(reg, value);
    if (result.hasError()) {
        return transferFailed(result);
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Max7314::changePair(uint8_t firstRegister, unsigned short mask, unsigned short bits)
{
    LockGuard guard(changeLock_);
    unsigned short value = 0;
    ErrorCode result = readPair(firstRegister, &value);
    if (result.hasError()) {
        return result;
    }
    value = static_cast<unsigned short>((value & ~mask) | (bits & mask));
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    result = device_->write(firstRegister, bytes, sizeof(bytes));
    if (result.hasError()) {
        return transferFailed(result);
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Max7314::configureDirectionPin(unsigned char pin, PortDirection_t direction)
{
    return changeBit(kDirectionRegister, pin, direction == input);
}

ErrorCode Max7314::configureDirectionMask(unsigned short mask, PortDirection_t direction)
{
    return changePair(kDirectionRegister, mask, direction == input ? 0xFFFF : 0x0000);
}

ErrorCode Max7314::getPinDirection(unsigned char pin, PortDirection_t* direction)
{
    bool isInput = false;
    ErrorCode result = readBit(kDirectionRegister, pin, &isInput);
    if (result.hasError()) {
        return result;
    }
    *direction = isInput ? input : output;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode Max7314::readPin(unsigned char pin, bool* level)
{
    return readBit(kInputRegister, pin, level);
}

ErrorCode Max7314::readBus(unsigned short* levels)
{
    return readPair(kInputRegister, levels);
}

ErrorCode Max7314::readOutputStatePin(unsigned char pin, bool* level)
{
    return readBit(kOutputRegister, pin, level);
}

ErrorCode Max7314::readOutputStateBus(unsigned short* levels)
{
    return readPair(kOutputRegister, levels);
}

ErrorCode Max7314::writePin(unsigned char pin, bool level)
{
    return changeBit(kOutputRegister, pin, level);
}

ErrorCode Max7314::writeBusMask(unsigned short mask, unsigned short value)
{
    return changePair(kOutputRegister, mask, value);
}
