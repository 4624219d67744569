#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/OsLock.h"
#include "runtime/hw/Gpio.h"

#include <cstdint>

// An SPI bus that runs a list of transactions as one message, the chip selected
// throughout. lock()/unlock() keep other devices off the bus across messages.
//
// Results: 0 success (also for an empty list), 1 the transfer failed, 2 the mode,
// word size or clock could not be set.
class SpiBus : public Os::Lock
{
public:
    struct CommonSettings
    {
        // When set, a GPIO driven low around each message selects the chip and
        // the controller's own chip select is switched off.
        Gpio* chipSelect;
        uint32_t speed;
        // Bit 0 CPHA, bit 1 CPOL, bit 2 least significant bit first.
        uint32_t mode;
    };

    struct Transaction
    {
        void* rxBuffer;        // null discards what is received
        const void* txBuffer;  // null sends zeros
        uint32_t length;       // bytes, also for 16-bit words
        uint32_t speed;        // 0: the settings' speed
        uint8_t bitsPerWord;   // 8 or 16
        uint8_t flags;
    };

    // The transmit buffer holds one word to be repeated over the whole length.
    static constexpr uint8_t kFillFlag = 0x02;

    enum Result : unsigned { success = 0, transferFailed = 1, setupFailed = 2 };

    [[nodiscard]] virtual ErrorCode executeTransactions(const Transaction* transactions,
                                                        unsigned count,
                                                        const CommonSettings* settings) = 0;
};
