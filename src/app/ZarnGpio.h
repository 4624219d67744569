#pragma once

#include "app/Max7314.h"
#include "app/Max7314GpioBus.h"
#include "runtime/Mutex.h"
#include "runtime/hw/DeviceFile.h"
#include "runtime/hw/Gpio.h"
#include "runtime/hw/GpioBus.h"
#include "runtime/hw/I2cBus.h"
#include "runtime/hw/I2cDevice.h"

#include <cstdint>
#include <memory>

// The six control lines of the frame that the controller drives itself, on
// the frame GPIO device: one ioctl per line (request 666 + line, the level as
// the plain argument). The lines are output-only and cannot be read back, so
// the state word remembers the last level written to each. The bus
// operations answer code 3 when the device refused a line's request (the
// state word still records it); the setters have no result and log a
// refusal (Error, "HW"), but not while the device is not open: its open's
// failure was logged.
//
// As a GpioBus it covers lines 0 to 4; line 5 is reached by its setter only.
// It also owns the frame's MAX7314 expander and hands it out as a second bus.
class ZarnGpio : public GpioBus
{
public:
    enum Pin {
        HsmbReset = 0,  // active low
        IoBootRs = 1,
        IoBootEth = 2,
        IoPwrEn = 3,  // active high
        XpSet = 4,
        ZrcpReset = 5,  // active low
    };

    static constexpr const char* kDevicePath = "/dev/zarngpio";
    static constexpr unsigned kFirstRequest = 666;
    static constexpr unsigned kPinCount = 6;
    static constexpr unsigned kBusPinCount = 5;
    static constexpr uint32_t kBusMask = (1u << kBusPinCount) - 1;

    // Opens the device and drives the lines to their start levels: only the
    // HSMB reset high.
    ZarnGpio();
    // Closes the device; the lines keep their levels.
    ~ZarnGpio() override;
    ZarnGpio(const ZarnGpio&) = delete;
    ZarnGpio& operator=(const ZarnGpio&) = delete;

    [[nodiscard]] ErrorCode configureInputPin(uint8_t pin) override;
    [[nodiscard]] ErrorCode configureInputMask(uint32_t mask) override;
    [[nodiscard]] ErrorCode configureOutputPin(uint8_t pin, bool level) override;
    [[nodiscard]] ErrorCode configureOutputMask(uint32_t mask, uint32_t values) override;
    [[nodiscard]] ErrorCode getDirectionPin(uint8_t pin, Gpio::Direction_t* direction) override;
    [[nodiscard]] ErrorCode getStatePin(uint8_t pin, bool* level) override;
    [[nodiscard]] ErrorCode getStateBus(uint32_t* values) override;
    [[nodiscard]] ErrorCode getOutputStatePin(uint8_t pin, bool* level) override;
    [[nodiscard]] ErrorCode getOutputStateBus(uint32_t* values) override;
    [[nodiscard]] ErrorCode setStatePin(uint8_t pin, bool level) override;
    [[nodiscard]] ErrorCode setStateBus(uint32_t values) override;
    // Line by line in ascending order; each line takes the lock on its own.
    [[nodiscard]] ErrorCode setStateMask(uint32_t mask, uint32_t values) override;

    // Lines 0 to 4; line 5 and other values do nothing.
    void setPin(Pin pin, bool level);
    void setHsmbReset(bool level);
    void setIoBootRs(bool level);
    void setIoBootEth(bool level);
    void setIoPwrEn(bool level);
    void setXpSet(bool level);
    void setZrcpReset(bool level);

    // The shared pin handle of a line (a GpioBusPin on this bus; line 5
    // fails every access).
    std::shared_ptr<Gpio> getGpio(Pin pin);

    // Starts the expander at its frame address on the bus (referenced, must
    // outlive this object): 0, or -1 when it does not answer.
    int initMax7314(I2cBus* bus);
    // Null until initMax7314 succeeded.
    std::shared_ptr<GpioBus> getMax7314();

private:
    // False when the device refused the request.
    bool drive(unsigned line, bool level);
    void driveOrLog(unsigned line, bool level);

    DeviceFile device_;
    uint32_t state_ = 0;
    // Keeps each ioctl and its state-word update together.
    Mutex mutex_;
    std::unique_ptr<I2cDevice> expanderDevice_;
    std::unique_ptr<Max7314> expander_;
    std::shared_ptr<Max7314GpioBus> expanderBus_;
    std::shared_ptr<Gpio> pins_[kPinCount];
};
