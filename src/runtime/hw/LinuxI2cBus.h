#pragma once

#include "runtime/LockGuard.h"
#include "runtime/RecursiveMutex.h"
#include "runtime/hw/DeviceFile.h"
#include "runtime/hw/I2cBus.h"

#include <cstdint>

struct i2c_msg;

// An I2C bus over a Linux i2c-dev node. Every operation holds the bus's
// recursive mutex, so transfers on one bus never interleave.
class LinuxI2cBus : public DeviceFile, public I2cBus
{
public:
    // The adapter's functionality mask (I2C_FUNCS); 0 until open() succeeds.
    class SupportedFunctions
    {
    public:
        SupportedFunctions() = default;
        explicit SupportedFunctions(uint32_t mask) : mask_(mask) {}
        bool isI2cSupported() const { return (mask_ & 0x01) != 0; }
        bool isProtocolManglingSupported() const { return (mask_ & 0x04) != 0; }
        bool isNoStartSupported() const { return (mask_ & 0x10) != 0; }
        uint32_t getMask() const { return mask_; }

    private:
        uint32_t mask_ = 0;
    };

    LinuxI2cBus() = default;

    // 0, or -1 when the node cannot be opened or the adapter lacks plain I2C.
    [[nodiscard]] int open(const char* path) override;

    void lock() override;
    void unlock() override;

    [[nodiscard]] ErrorCode reset() override;
    [[nodiscard]] ErrorCode read(uint8_t address, uint32_t registerAddress, uint8_t* data,
                                 uint32_t length, const Settings* settings) override;
    [[nodiscard]] ErrorCode write(uint8_t address, uint32_t registerAddress, const uint8_t* data,
                                  uint32_t length, const Settings* settings) override;

    const SupportedFunctions& getSupportedFunctions() const { return functions_; }

    // The I2C_TIMEOUT argument for the settings: timeout * 400 / speed, at least 1.
    static unsigned long kernelTimeout(const Settings* settings);

private:
    // The node's own byte transfers are no bus operation: out of the bus's
    // face, yet declared here so the bus forms do not hide them.
    using DeviceFile::read;
    using DeviceFile::write;

    [[nodiscard]] bool setTimeout(const Settings* settings);
    [[nodiscard]] ErrorCode transfer(i2c_msg* messages, unsigned count);
    [[nodiscard]] static ErrorCode convertErrorcodeFromErrno(int err);

    RecursiveMutex mutex_;
    SupportedFunctions functions_;
};
