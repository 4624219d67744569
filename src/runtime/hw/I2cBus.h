#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/OsLock.h"

#include <cstdint>

// An I2C bus with register-addressed transfers. lock()/unlock() give a caller
// exclusive use of the bus across several transfers; the lock is recursive.
//
// Results: 0 success, 1 the chip did not acknowledge, 2 time-out, 3 any other failure.
class I2cBus : public Os::Lock
{
public:
    // Transfer settings of one chip.
    struct Settings
    {
        // Bit 0 set: read with a STOP between the register-address write and the
        // data read; clear: one combined transfer with a repeated start.
        uint8_t flags;
        // Time-out figure; the kernel gets timeout * 400 / speed (10 ms units).
        uint16_t timeout;
        // Bus clock in Hz; used only for the time-out.
        uint32_t speed;
        // Register-address bytes sent before the data: 1, 2 or 4.
        uint8_t registerAddressSize;
    };

    static constexpr uint8_t kSplitRead = 0x01;

    enum Result : unsigned { success = 0, notAcknowledged = 1, timedOut = 2, failed = 3 };

    [[nodiscard]] virtual ErrorCode reset() = 0;
    // address: the chip's 8-bit form (bit 0 is ignored).
    [[nodiscard]] virtual ErrorCode read(uint8_t address, uint32_t registerAddress, uint8_t* data,
                                         uint32_t length, const Settings* settings) = 0;
    // A length of 0 sends the register address only.
    [[nodiscard]] virtual ErrorCode write(uint8_t address, uint32_t registerAddress,
                                          const uint8_t* data, uint32_t length,
                                          const Settings* settings) = 0;

    // The register address as sent, most significant byte first, in
    // registerAddressSize bytes (at most 4); returns the number of bytes.
    static unsigned registerAddressBytes(uint32_t registerAddress, const Settings* settings,
                                         uint8_t bytes[4]);
};
