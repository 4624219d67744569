#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/Mutex.h"
#include "runtime/hw/I2cBus.h"
#include "runtime/hw/I2cDevice.h"

#include <cstdint>

// Register-level driver of a MAX7314 16-pin I2C port expander. Pins 0-7 live
// in the first register of each pair, pins 8-15 in the second. Nothing is
// cached: every change starts from what the chip holds.
//
// Results: code 2 for a pin above 15 (nothing is transferred); a failed
// transfer is the device's error with code 1 pushed on top. Nothing is logged.
class Max7314
{
public:
    enum PortDirection_t { input = 0, output = 1 };

    static constexpr unsigned kPinCount = 16;
    // The 8-bit address every user of the frame's expander puts it at (0x20).
    static constexpr uint8_t kFrameAddress = 64;
    static const I2cBus::Settings I2cSettings;

    // Register pairs: the pin's register is the pair's first plus pin / 8.
    static constexpr uint8_t kInputRegister = 0x00;
    static constexpr uint8_t kOutputRegister = 0x02;
    static constexpr uint8_t kDirectionRegister = 0x06;  // bit set: input
    static constexpr uint8_t kMasterIntensityRegister = 0x0E;
    static constexpr uint8_t kConfigurationRegister = 0x0F;
    static constexpr uint8_t kFirstIntensityRegister = 0x10;
    static constexpr uint8_t kIntensityRegisterCount = 8;

    // The device is referenced and must outlive the driver.
    explicit Max7314(I2cDevice* device);
    virtual ~Max7314() = default;

    // Configuration 0x0C, master intensity 0x0F, every output intensity 0xFF,
    // one register write each; directions and levels stay as the chip has them.
    [[nodiscard]] ErrorCode init();

    [[nodiscard]] virtual ErrorCode configureDirectionPin(unsigned char pin,
                                                          PortDirection_t direction);
    [[nodiscard]] virtual ErrorCode configureDirectionMask(unsigned short mask,
                                                           PortDirection_t direction);
    [[nodiscard]] virtual ErrorCode getPinDirection(unsigned char pin, PortDirection_t* direction);
    [[nodiscard]] virtual ErrorCode readPin(unsigned char pin, bool* level);
    [[nodiscard]] virtual ErrorCode readBus(unsigned short* levels);
    [[nodiscard]] virtual ErrorCode readOutputStatePin(unsigned char pin, bool* level);
    [[nodiscard]] virtual ErrorCode readOutputStateBus(unsigned short* levels);
    [[nodiscard]] virtual ErrorCode writePin(unsigned char pin, bool level);
    [[nodiscard]] virtual ErrorCode writeBusMask(unsigned short mask, unsigned short value);

private:
    [[nodiscard]] ErrorCode readBit(uint8_t firstRegister, unsigned char pin, bool* bit);
    [[nodiscard]] ErrorCode readPair(uint8_t firstRegister, unsigned short* value);
    [[nodiscard]] ErrorCode changeBit(uint8_t firstRegister, unsigned char pin, bool set);
    [[nodiscard]] ErrorCode changePair(uint8_t firstRegister, unsigned short mask,
                                       unsigned short bits);
    [[nodiscard]] static ErrorCode transferFailed(ErrorCode result);

    I2cDevice* device_;
    // Users of one chip change different pins of the same register from
    // several threads; without it two read-modify-writes would undo each other.
    Mutex changeLock_;
};
