/*
 * Turns simple read, write, exchange and fill calls for one chip into transaction lists for its
 * bus. single builds a list of one and withCommand a list of two; both pass through
 * executeTransactions, which adds this chip's settings. The 8-bit and 16-bit forms differ only in
 * the word size of the data, and a fill passes one word with kFillFlag.
 */
#include "runtime/hw/SpiDevice.h"

namespace {
constexpr uint8_t kBits8 = 8;
constexpr uint8_t kBits16 = 16;
}  // namespace

SpiDevice::SpiDevice(SpiBus* bus, const SpiBus::CommonSettings* settings)
    : bus_(bus), settings_(settings)
{}

// Takes the lock of the bus itself, so a sequence of messages to this chip also holds off other
// devices that use the same bus object.
void SpiDevice::lock()
{
    bus_->lock();
}

void SpiDevice::unlock()
{
    bus_->unlock();
}

void SpiDevice::createDefaultTransaction(SpiBus::Transaction* transaction, const void* txBuffer,
                                         void* rxBuffer, uint32_t length, uint8_t bitsPerWord) const
{
    transaction->rxBuffer = rxBuffer;
    transaction->txBuffer = txBuffer;
    transaction->length = length;
    // The settings are read anew for each transaction, so a speed changed in the caller's record
    // counts from the next call.
    transaction->speed = settings_->speed;
    transaction->bitsPerWord = bitsPerWord;
    transaction->flags = 0;
}

ErrorCode SpiDevice::executeTransactions(const SpiBus::Transaction* transactions, unsigned count)
{
    return bus_->executeTransactions(transactions, count, settings_);
}

ErrorCode SpiDevice::single(const void* tx, void* rx, uint32_t length, uint8_t bitsPerWord,
                            uint8_t flags)
{
    // The transaction lives on the stack, as does the value a fill points to, so the bus must be
    // done with both before it returns.
    SpiBus::Transaction t;
    createDefaultTransaction(&t, tx, rx, length, bitsPerWord);
    t.flags = flags;
    return executeTransactions(&t, 1);
}

ErrorCode SpiDevice::exchange(const void* tx, void* rx, uint32_t length)
{
    return single(tx, rx, length, kBits8, 0);
}

// SPI moves data both ways at once, so a one-way transfer is an exchange with the other buffer
// null.
ErrorCode SpiDevice::read(void* rx, uint32_t length)
{
    return exchange(nullptr, rx, length);
}

ErrorCode SpiDevice::write(const void* tx, uint32_t length)
{
    return exchange(tx, nullptr, length);
}

ErrorCode SpiDevice::fill(uint8_t value, uint32_t length)
{
    // One byte is enough as the source: length 64 sends value 64 times.
    return single(&value, nullptr, length, kBits8, SpiBus::kFillFlag);
}

ErrorCode SpiDevice::exchange16bit(const void* tx, void* rx, uint32_t length)
{
    // The length counts bytes, not words: 4 moves two 16-bit words.
    return single(tx, rx, length, kBits16, 0);
}

ErrorCode SpiDevice::read16bit(void* rx, uint32_t length)
{
    return exchange16bit(nullptr, rx, length);
}

ErrorCode SpiDevice::write16bit(const void* tx, uint32_t length)
{
    return exchange16bit(tx, nullptr, length);
}

ErrorCode SpiDevice::fill16bit(uint16_t value, uint32_t length)
{
    // Length 64 repeats the 16-bit value 32 times.
    return single(&value, nullptr, length, kBits16, SpiBus::kFillFlag);
}

ErrorCode SpiDevice::withCommand(const void* command, uint32_t commandLength, const void* tx,
                                 void* rx, uint32_t length, uint8_t bitsPerWord, uint8_t flags)
{
    SpiBus::Transaction t[2];
    // The command stays at 8 bits per word even when the data uses 16, so its bytes go out in the
    // order given.
    createDefaultTransaction(&t[0], command, nullptr, commandLength, kBits8);
    createDefaultTransaction(&t[1], tx, rx, length, bitsPerWord);
    // Only the data may carry the fill flag; on the command it would repeat the first byte instead
    // of sending the whole command.
    t[1].flags = flags;
    return executeTransactions(t, 2);
}

ErrorCode SpiDevice::readWithCommand(const void* command, uint32_t commandLength, void* rx,
                                     uint32_t length)
{
    return withCommand(command, commandLength, nullptr, rx, length, kBits8, 0);
}

ErrorCode SpiDevice::writeWithCommand(const void* command, uint32_t commandLength, const void* tx,
                                      uint32_t length)
{
    return withCommand(command, commandLength, tx, nullptr, length, kBits8, 0);
}

ErrorCode SpiDevice::fillWithCommand(const void* command, uint32_t commandLength, uint8_t value,
                                     uint32_t length)
{
    return withCommand(command, commandLength, &value, nullptr, length, kBits8, SpiBus::kFillFlag);
}

ErrorCode SpiDevice::readWithCommand16bit(const void* command, uint32_t commandLength, void* rx,
                                          uint32_t length)
{
    return withCommand(command, commandLength, nullptr, rx, length, kBits16, 0);
}

ErrorCode SpiDevice::writeWithCommand16bit(const void* command, uint32_t commandLength,
                                           const void* tx, uint32_t length)
{
    return withCommand(command, commandLength, tx, nullptr, length, kBits16, 0);
}

ErrorCode SpiDevice::fillWithCommand16bit(const void* command, uint32_t commandLength,
                                          uint16_t value, uint32_t length)
{
    // With a 3-byte command and length 8, the chip gets the 3 command bytes and then value four
    // times, all in one message.
    return withCommand(command, commandLength, &value, nullptr, length, kBits16, SpiBus::kFillFlag);
}
