/*
 * Runs one hardware monitor chip through an I2cDevice: starts it, turns its registers into
 * temperatures, voltages and tachometer counts, and sets its PWM outputs. All transfers pass
 * through readRegister, writeRegister or modifyRegister, which push the same code onto a failed
 * device result, so the other methods only hand errors on. Sensor and fan arguments are checked
 * before the first transfer. Sequences that must not be split by another user hold the device's
 * lock from their first transfer to their last.
 */
#include "health/Emc2300.h"

#include "runtime/OsLockGuard.h"
#include "runtime/hw/I2cDevice.h"

#include <climits>

const I2cBus::Settings Emc2300::i2cSettings = {0, 1024, 100000, 1};

namespace {

constexpr unsigned char kBadArgument = 2;
constexpr unsigned char kAccessFailed = 3;
constexpr unsigned char kNeverReady = 1;
constexpr unsigned int kFanCount = 3;
constexpr uint8_t kZoneMask = 0xE0;
constexpr unsigned int kZoneShift = 5;
constexpr uint8_t kFrequencyMask = 0x0F;
constexpr uint8_t kManualTemperatureValue = 0x81;
constexpr unsigned int kManualTemperatureRegisterCount = 3;
constexpr uint8_t kTwoBits = 0x03;

// Register and scale of each voltage input, by Emc2300::Voltage.
struct VoltageInput
{
    uint8_t registerAddress;
    float scale;
};
// Rows follow the enum, not the register order: input12V is 2, so it takes the third row and
// register 0x24. A new Voltage value needs its row at the matching position, because getVoltage
// indexes with it and takes its limit from the row count.
const VoltageInput kVoltageInputs[] = {
    {0x21, 0.01171875f},   // Vccp: 3 V over 256 steps
    {0x22, 0.0171875f},    // Vcc: 3.3 V at 192
    {0x24, 0.0625f},       // 12 V input: 12 V at 192
    {0x20, 0.013020833f},  // 2.5 V input: 2.5 V at 192
    {0x23, 0.026041666f},  // 5 V input: 5 V at 192
};
constexpr unsigned int kVoltageCount = sizeof(kVoltageInputs) / sizeof(kVoltageInputs[0]);

// By Emc2300::TemperatureSensor.
const uint8_t kTemperatureRegisters[] = {0x26, 0x25, 0x27};
constexpr unsigned int kTemperatureCount = sizeof(kTemperatureRegisters);

}  // namespace

Emc2300::Emc2300(I2cDevice* device) : device_(device) {}

ErrorCode Emc2300::accessFailed(ErrorCode result)
{
    return result.addError(kAccessFailed);
}

ErrorCode Emc2300::readRegister(uint8_t registerAddress, uint8_t* value)
{
    ErrorCode result = device_->readRegister(registerAddress, value);
    return result.hasError() ? accessFailed(result) : ErrorCode(ErrorCode::ok);
}

ErrorCode Emc2300::writeRegister(uint8_t registerAddress, uint8_t value)
{
    ErrorCode result = device_->writeRegister(registerAddress, value);
    return result.hasError() ? accessFailed(result) : ErrorCode(ErrorCode::ok);
}

ErrorCode Emc2300::modifyRegister(uint8_t registerAddress, uint8_t mask, uint8_t value)
{
    ErrorCode result = device_->modifyBits(registerAddress, mask, value);
    return result.hasError() ? accessFailed(result) : ErrorCode(ErrorCode::ok);
}

ErrorCode Emc2300::init()
{
    // The whole sequence holds the bus: no other chip sees the monitor
    // half started.
    Os::LockGuard<I2cDevice> guard(device_);
    ErrorCode result = writeRegister(kInitialisationRegister, kInitialisationValue);
    if (result.hasError()) {
        return result;
    }
    bool ready = false;
    // The polls follow each other without a pause, so the wait is bounded by 100 register reads,
    // not by a time. A failed read ends init at once with its own error instead of counting as not
    // ready.
    for (unsigned int poll = 0; poll < kReadyPolls && !ready; ++poll) {
        uint8_t configuration = 0;
        result = readRegister(kConfigurationRegister, &configuration);
        if (result.hasError()) {
            return result;
        }
        ready = (configuration & kReady) != 0;
    }
    if (!ready) {
        return ErrorCode(kNeverReady);
    }
    result = writeRegister(kConfigurationRegister, kStartMonitoring);
    if (result.hasError()) {
        return result;
    }
    // Writes the kept copy rather than a constant, so a repeated init() restores modes set through
    // setTachometerMode. In a new object it is 0x15, mode 1 for tachometers 1, 2 and 3.
    return writeRegister(kTachometerModeRegister, tachometerModes_);
}

ErrorCode Emc2300::getCompanyId(unsigned char* value)
{
    return readRegister(kCompanyIdRegister, value);
}

ErrorCode Emc2300::getChipVersionStepping(unsigned char* value)
{
    return readRegister(kVersionSteppingRegister, value);
}

int Emc2300::convertTemperature(uint8_t raw)
{
    // The marker must be tested before the sign conversion, which would turn 0x80 into a plausible
    // -128. Other bytes are two's complement: 0x19 gives 25, 0xF6 gives -10.
    return raw == kNoTemperature ? INT_MIN : static_cast<int>(static_cast<int8_t>(raw));
}

ErrorCode Emc2300::getTemperature(TemperatureSensor sensor, int* value)
{
    if (sensor >= kTemperatureCount) {
        return ErrorCode(kBadArgument);
    }
    // The byte goes into a local first, so the caller's value stays unchanged when the read fails.
    uint8_t raw = 0;
    ErrorCode result = readRegister(kTemperatureRegisters[sensor], &raw);
    if (result.hasError()) {
        return result;
    }
    *value = convertTemperature(raw);
    return ErrorCode::ok;
}

ErrorCode Emc2300::getVoltage(Voltage voltage, float* value)
{
    if (voltage >= kVoltageCount) {
        return ErrorCode(kBadArgument);
    }
    uint8_t raw = 0;
    ErrorCode result = readRegister(kVoltageInputs[voltage].registerAddress, &raw);
    if (result.hasError()) {
        return result;
    }
    *value = static_cast<float>(raw) * kVoltageInputs[voltage].scale;
    return ErrorCode::ok;
}

bool Emc2300::isTachometer(unsigned int sensor)
{
    return sensor == tachometer1 || sensor == tachometer2 || sensor == tachometer3 ||
           sensor == tachometer4;
}

ErrorCode Emc2300::getTachometerReading(TachometerSensor sensor, unsigned short* value)
{
    if (!isTachometer(sensor)) {
        return ErrorCode(kBadArgument);
    }
    // Two bytes of one tachometer per sensor step of 2.
    const auto lsbRegister = static_cast<uint8_t>(kTachometerRegister + sensor);
    uint8_t lsb = 0;
    uint8_t msb = 0;
    // Reading the LSB latches the MSB: nobody may address the chip in between.
    Os::LockGuard<I2cDevice> guard(device_);
    ErrorCode result = readRegister(lsbRegister, &lsb);
    if (result.hasError()) {
        return result;
    }
    result = readRegister(static_cast<uint8_t>(lsbRegister + 1), &msb);
    if (result.hasError()) {
        return result;
    }
    // Replaces this sensor's two bits only after both bytes have arrived, so a failed reading
    // keeps the earlier accuracy. For tachometer2 an LSB of 0x43 puts 3 at offset 2, which is
    // 0x0C. Those two bits also stay in the count: with an MSB of 0x12 it is 0x1243.
    accuracyBits_ = static_cast<uint8_t>((accuracyBits_ & ~(kTwoBits << sensor)) |
                                         ((lsb & kTwoBits) << sensor));
    *value = static_cast<unsigned short>(msb << 8 | lsb);
    return ErrorCode::ok;
}

ErrorCode Emc2300::getVidReadings(unsigned char* value)
{
    return readRegister(kVidRegister, value);
}

ErrorCode Emc2300::getVidReading(unsigned char mask, unsigned char* value)
{
    uint8_t raw = 0;
    ErrorCode result = readRegister(kVidRegister, &raw);
    if (result.hasError()) {
        return result;
    }
    *value = (raw & mask) != 0 ? 1 : 0;
    return ErrorCode::ok;
}

ErrorCode Emc2300::setPwmControlZone(Fan fan, unsigned char zone)
{
    // The limit of 7 also keeps the shifted zone inside its three-bit field: zone 2 becomes 0x40,
    // zone 7 becomes 0xE0.
    if (fan >= kFanCount || zone > kManualZone) {
        return ErrorCode(kBadArgument);
    }
    Os::LockGuard<I2cDevice> guard(device_);
    ErrorCode result = modifyRegister(static_cast<uint8_t>(kPwmConfigurationRegister + fan),
                                      kZoneMask, static_cast<uint8_t>(zone << kZoneShift));
    if (result.hasError()) {
        return result;
    }
    const bool manual = zone == kManualZone;
    // Only the manual zone fills registers 0x67 to 0x69, and it does so before the control bits
    // change. An error returns at once and leaves the steps already done in the chip.
    if (manual) {
        for (unsigned int i = 0; i < kManualTemperatureRegisterCount; ++i) {
            result = writeRegister(static_cast<uint8_t>(kManualTemperatureRegister + i),
                                   kManualTemperatureValue);
            if (result.hasError()) {
                return result;
            }
        }
    }
    const uint8_t bits = manual ? 0x00 : 0xFF;
    result = modifyRegister(kManualControlRegister, 0x80, bits);
    if (result.hasError()) {
        return result;
    }
    return modifyRegister(kManualControlRegister, 0x88, bits);
}

ErrorCode Emc2300::setPwmControlZone(unsigned int fan, unsigned char zone)
{
    // Must come before the cast: Fan is one byte wide, so 256 would become fan0 and pass the other
    // overload's check.
    if (fan >= kFanCount) {
        return ErrorCode(kBadArgument);
    }
    return setPwmControlZone(static_cast<Fan>(fan), zone);
}

ErrorCode Emc2300::setPwmFrequency(Fan fan, unsigned char code)
{
    if (fan >= kFanCount) {
        return ErrorCode(kBadArgument);
    }
    return modifyRegister(static_cast<uint8_t>(kPwmFrequencyRegister + fan), kFrequencyMask, code);
}

ErrorCode Emc2300::setPwmManual(Fan fan, unsigned char duty)
{
    if (fan >= kFanCount) {
        return ErrorCode(kBadArgument);
    }
    return writeRegister(static_cast<uint8_t>(kPwmDutyRegister + fan), duty);
}

ErrorCode Emc2300::setTachometerMode(TachometerSensor sensor, unsigned char mode)
{
    if (!isTachometer(sensor)) {
        return ErrorCode(kBadArgument);
    }
    // The fourth tachometer's mode shares the third one's field.
    const unsigned int offset = sensor == tachometer4 ? tachometer3 : sensor;
    // A mode above 3 loses its higher bits, so the neighbouring fields stay intact. From 0x15,
    // mode 3 for tachometer2 first clears the field to 0x11, then gives 0x1D.
    const auto modes = static_cast<uint8_t>((tachometerModes_ & ~(kTwoBits << offset)) |
                                            ((mode & kTwoBits) << offset));
    ErrorCode result = writeRegister(kTachometerModeRegister, modes);
    if (result.hasError()) {
        return result;
    }
    // The copy changes only after a successful write, since the next call builds the whole
    // register from it.
    tachometerModes_ = modes;
    return ErrorCode::ok;
}

unsigned char Emc2300::getTachometerAccuracy(TachometerSensor sensor) const
{
    return isTachometer(sensor) ? static_cast<unsigned char>(accuracyBits_ >> sensor & kTwoBits)
                                : 0;
}

unsigned char Emc2300::getTachometerMode(TachometerSensor sensor) const
{
    return isTachometer(sensor) ? static_cast<unsigned char>(tachometerModes_ >> sensor & kTwoBits)
                                : 4;
}

uint8_t Emc2300::getAddress(bool a, bool b)
{
    // The first strap wins: when a is set, b has no effect.
    return a ? 0x5C : b ? 0x5A : 0x58;
}
