#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/hw/I2cBus.h"

#include <cstdint>

class I2cDevice;

// Register-level driver of one EMC2300-family hardware monitor, reached
// through its LM96000-compatible register set: five voltage inputs, three
// temperature channels, four tachometers, the VID inputs and three PWM
// outputs with automatic zones. It keeps two copies of chip state: the
// accuracy bits of the last tachometer readings and the tachometer mode
// register as last written.
//
// Results: 2 for an argument out of range (nothing is transferred); a failed
// register access is the device's word with 3 pushed; 1 for a chip that
// never reports ready. Nothing is retried or logged.
class Emc2300
{
public:
    enum TemperatureSensor : unsigned char { local = 0, remote1 = 1, remote2 = 2 };
    enum Voltage : unsigned char { vccp = 0, vcc = 1, input12V = 2, input2V5 = 3, input5V = 4 };
    // The value is also the offset of the tachometer's two bits.
    enum TachometerSensor : unsigned char {
        tachometer1 = 0,
        tachometer2 = 2,
        tachometer3 = 4,
        tachometer4 = 6
    };
    enum Fan : unsigned char { fan0 = 0, fan1 = 1, fan2 = 2 };

    static constexpr unsigned char kManualZone = 7;
    static constexpr unsigned int kReadyPolls = 100;
    static constexpr uint8_t kInitialTachometerModes = 0x15;
    // "No reading" in a temperature register.
    static constexpr uint8_t kNoTemperature = 0x80;

    static constexpr uint8_t kVoltageRegister = 0x20;
    static constexpr uint8_t kTachometerRegister = 0x28;
    static constexpr uint8_t kPwmDutyRegister = 0x30;
    static constexpr uint8_t kCompanyIdRegister = 0x3E;
    static constexpr uint8_t kVersionSteppingRegister = 0x3F;
    static constexpr uint8_t kConfigurationRegister = 0x40;
    static constexpr uint8_t kVidRegister = 0x43;
    static constexpr uint8_t kPwmConfigurationRegister = 0x5C;
    static constexpr uint8_t kPwmFrequencyRegister = 0x5F;
    static constexpr uint8_t kManualControlRegister = 0x62;
    static constexpr uint8_t kManualTemperatureRegister = 0x67;
    static constexpr uint8_t kTachometerModeRegister = 0x74;
    static constexpr uint8_t kInitialisationRegister = 0x7F;
    static constexpr uint8_t kInitialisationValue = 0x90;
    static constexpr uint8_t kStartMonitoring = 0x01;
    static constexpr uint8_t kReady = 0x04;

    // Every chip of the chassis: combined reads, 100 kHz, one address byte.
    static const I2cBus::Settings i2cSettings;

    // The device is referenced and must outlive the driver.
    explicit Emc2300(I2cDevice* device);

    // Initialises the chip, waits for ready, starts monitoring and writes the
    // tachometer modes.
    [[nodiscard]] ErrorCode init();

    [[nodiscard]] ErrorCode getCompanyId(unsigned char* value);
    [[nodiscard]] ErrorCode getChipVersionStepping(unsigned char* value);
    // Degrees as a signed byte; the smallest int when the chip has no reading.
    [[nodiscard]] ErrorCode getTemperature(TemperatureSensor sensor, int* value);
    [[nodiscard]] ErrorCode getVoltage(Voltage voltage, float* value);
    // The 16-bit count, LSB first (it latches the MSB in the chip).
    [[nodiscard]] ErrorCode getTachometerReading(TachometerSensor sensor, unsigned short* value);
    [[nodiscard]] ErrorCode getVidReadings(unsigned char* value);
    // 1 when any bit of the mask is set in the VID register, else 0.
    [[nodiscard]] ErrorCode getVidReading(unsigned char mask, unsigned char* value);

    [[nodiscard]] ErrorCode setPwmControlZone(Fan fan, unsigned char zone);
    [[nodiscard]] ErrorCode setPwmControlZone(unsigned int fan, unsigned char zone);
    [[nodiscard]] ErrorCode setPwmFrequency(Fan fan, unsigned char code);
    [[nodiscard]] ErrorCode setPwmManual(Fan fan, unsigned char duty);
    [[nodiscard]] ErrorCode setTachometerMode(TachometerSensor sensor, unsigned char mode);

    // The two bits at the sensor's offset; 0 (accuracy) or 4 (mode) for a
    // sensor that does not exist.
    unsigned char getTachometerAccuracy(TachometerSensor sensor) const;
    unsigned char getTachometerMode(TachometerSensor sensor) const;

    // The chip's 8-bit bus address for its two address straps.
    static uint8_t getAddress(bool a, bool b);

    static int convertTemperature(uint8_t raw);

private:
    static bool isTachometer(unsigned int sensor);
    [[nodiscard]] static ErrorCode accessFailed(ErrorCode result);
    [[nodiscard]] ErrorCode readRegister(uint8_t registerAddress, uint8_t* value);
    [[nodiscard]] ErrorCode writeRegister(uint8_t registerAddress, uint8_t value);
    [[nodiscard]] ErrorCode modifyRegister(uint8_t registerAddress, uint8_t mask, uint8_t value);

    I2cDevice* device_;
    uint8_t accuracyBits_ = 0;
    uint8_t tachometerModes_ = kInitialTachometerModes;
};
