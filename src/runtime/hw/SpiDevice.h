#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/OsLock.h"
#include "runtime/hw/SpiBus.h"

#include <cstdint>

// One chip on an SPI bus with its own bus settings. Each operation is one
// message; the command forms send the command (8 bits per word) and the data
// in one message, the chip selected throughout. Lengths are in bytes.
class SpiDevice : public Os::Lock
{
public:
    // Neither pointer is owned; both outlive the device.
    SpiDevice(SpiBus* bus, const SpiBus::CommonSettings* settings);

    void lock() override;
    void unlock() override;

    [[nodiscard]] virtual ErrorCode exchange(const void* tx, void* rx, uint32_t length);
    [[nodiscard]] virtual ErrorCode read(void* rx, uint32_t length);
    [[nodiscard]] virtual ErrorCode write(const void* tx, uint32_t length);
    [[nodiscard]] virtual ErrorCode fill(uint8_t value, uint32_t length);
    [[nodiscard]] virtual ErrorCode exchange16bit(const void* tx, void* rx, uint32_t length);
    [[nodiscard]] virtual ErrorCode read16bit(void* rx, uint32_t length);
    [[nodiscard]] virtual ErrorCode write16bit(const void* tx, uint32_t length);
    [[nodiscard]] virtual ErrorCode fill16bit(uint16_t value, uint32_t length);
    [[nodiscard]] virtual ErrorCode readWithCommand(const void* command, uint32_t commandLength,
                                                    void* rx, uint32_t length);
    [[nodiscard]] virtual ErrorCode writeWithCommand(const void* command, uint32_t commandLength,
                                                     const void* tx, uint32_t length);
    [[nodiscard]] virtual ErrorCode fillWithCommand(const void* command, uint32_t commandLength,
                                                    uint8_t value, uint32_t length);
    [[nodiscard]] virtual ErrorCode readWithCommand16bit(const void* command,
                                                         uint32_t commandLength, void* rx,
                                                         uint32_t length);
    [[nodiscard]] virtual ErrorCode writeWithCommand16bit(const void* command,
                                                          uint32_t commandLength, const void* tx,
                                                          uint32_t length);
    [[nodiscard]] virtual ErrorCode fillWithCommand16bit(const void* command,
                                                         uint32_t commandLength, uint16_t value,
                                                         uint32_t length);
    [[nodiscard]] virtual ErrorCode executeTransactions(const SpiBus::Transaction* transactions,
                                                        unsigned count);

    // A transaction at the settings' speed (given explicitly) with both flag bits clear.
    void createDefaultTransaction(SpiBus::Transaction* transaction, const void* txBuffer,
                                  void* rxBuffer, uint32_t length, uint8_t bitsPerWord) const;

private:
    // One message of one transfer, or of the command (8 bits per word) and
    // one transfer.
    [[nodiscard]] ErrorCode single(const void* tx, void* rx, uint32_t length, uint8_t bitsPerWord,
                                   uint8_t flags);
    [[nodiscard]] ErrorCode withCommand(const void* command, uint32_t commandLength, const void* tx,
                                        void* rx, uint32_t length, uint8_t bitsPerWord,
                                        uint8_t flags);

    SpiBus* bus_;
    const SpiBus::CommonSettings* settings_;
};
