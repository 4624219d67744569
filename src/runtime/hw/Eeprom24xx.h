#pragma once

#include "runtime/ErrorCode.h"
#include "runtime/hw/I2cBus.h"
#include "runtime/hw/RandomAccessStorageInterface.h"

#include <cstdint>

// A 24xx-family I2C EEPROM. Writes go page by page; after each page the chip is
// polled until it acknowledges the end of its write cycle, with the bus held so
// that no other chip is addressed meanwhile.
class Eeprom24xx : public RandomAccessStorageInterface
{
public:
    enum EepromType_t : unsigned {
        type24xx01 = 1,
        type24xx02 = 2,
        type24xx04 = 4,
        type24xx08 = 8,
        type24xx32 = 32,
        type24xx128 = 128,
        type24xx256 = 256,
        type24xx512 = 512,
        type24xx1025 = 1025,
        type24xxM02 = 2048,
    };

    // What a type means for the chip (a size of 0 for an unknown type).
    struct Geometry
    {
        uint32_t size;
        uint8_t pageSize;
        uint8_t registerAddressSize;
        // Offset bits that select a block: (offset >> blockShift) & blockMask
        // replaces those bits of the chip address.
        uint8_t blockShift;
        uint8_t blockMask;
    };
    static Geometry geometry(EepromType_t type);

    static constexpr uint32_t kDefaultSpeed = 400000;
    static constexpr uint16_t kTimeoutFigure = 1000;
    static constexpr unsigned kWriteCycleMs = 20;
    static constexpr uint32_t kFillChunk = 16;

    // address: the chip's base address in the 8-bit form (160 = 0xA0);
    // speed 0 selects 400 kHz. An unknown type has size 0: every access with
    // data is out of range. A range that does not fit is refused whole, before
    // any transfer, so a refused write leaves nothing half written.
    Eeprom24xx(I2cBus* bus, uint8_t address, EepromType_t type, uint32_t speed);

    uint32_t getSize() override;
    [[nodiscard]] ErrorCode read(uint32_t offset, uint8_t* data, uint32_t length) override;
    [[nodiscard]] ErrorCode write(uint32_t offset, const uint8_t* data, uint32_t length) override;
    [[nodiscard]] ErrorCode fill(uint32_t offset, uint8_t value, uint32_t length) override;

    // One bus transfer each. lowLevelWrite does not take the bus lock: its
    // callers hold it across the write and the polling.
    [[nodiscard]] ErrorCode lowLevelRead(uint32_t offset, uint8_t* data, uint32_t length);
    [[nodiscard]] ErrorCode lowLevelWrite(uint32_t offset, const uint8_t* data, uint32_t length);

    // The chip address of a transfer starting at offset: the block-select bits
    // of the type come from the offset, the chip's pin bits from the base.
    uint8_t chipAddress(uint32_t offset) const;
    uint8_t getPageSize() const { return geometry_.pageSize; }

private:
    // Writes [offset, offset + length) page by page, each chunk from source.
    template <typename Source>
    [[nodiscard]] ErrorCode writePages(uint32_t offset, uint32_t length, uint32_t maxChunk,
                                       Source source);
    [[nodiscard]] ErrorCode waitForWriteCycle(uint32_t offset);
    uint32_t chunkAt(uint32_t offset, uint32_t remaining) const;

    I2cBus* bus_;
    uint8_t address_;
    Geometry geometry_;
    I2cBus::Settings settings_;
};
