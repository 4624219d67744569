#pragma once

#include "sim/SpiChip.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace sim {

// An M21148 lane crosspoint on its SPI node. A frame is a two-bit command
// (3 read, 2 write), eight address bits and the data, most significant bit
// first: a read answers after one turnaround bit, a write's bytes follow the
// address at once; trailing bits short of a byte are padding. The address
// moves on by one per byte within the page.
//
// Register 0xFF of any page is the page register. Page 0 holds the chip code
// at 0x01 (0x0C), the strobe at 0x04 (0x55 takes Intermediate Switch Config
// #1, page 3, over as the active configuration; 0xD5 config #2, page 5) and
// the six LOS registers from 0x50 (bit b of 0x50 + n: no signal on receive
// lane 8n + b; every lane starts lost); page 0x21 holds the temperature word
// at 0x01-0x02, most significant byte first (0x6666: 35 degrees on every
// sensor). The chip code, the LOS and the temperature registers are
// read-only to frames and set through poke. Pages 3 and 5 start at 63 (no
// input) on every lane.
//
// poke/peek address: page << 8 | register; kActiveBase + lane reads the
// active configuration.
class M21148Chip : public SpiChip
{
public:
    static constexpr uint8_t kChipCode = 0x0C;
    static constexpr unsigned kLaneCount = 48;
    static constexpr uint8_t kNoInput = 63;
    static constexpr uint32_t kActiveBase = 0x10000;
    static constexpr uint16_t kStartTemperature = 0x6666;

    M21148Chip();

    void select() override;
    void transfer(const uint8_t* tx, uint8_t* rx, size_t length, uint8_t bitsPerWord) override;
    void deselect() override;
    bool poke(uint32_t registerAddress, uint32_t value) override;
    bool peek(uint32_t registerAddress, uint32_t* value) override;

    // Page 3 becomes the active configuration, as on a rising edge of the
    // update line both chips share.
    void takeOverConfig1();
    // The receive lane the active configuration routes to a transmit lane.
    uint8_t activeInput(unsigned lane);
    void setLos(uint64_t lost);
    void setTemperature(uint16_t word);
    uint8_t registerAt(uint8_t page, uint8_t reg);

private:
    bool nextBit(bool in);
    void writeRegister(uint8_t reg, uint8_t value);
    uint8_t readRegister(uint8_t reg) const;
    void takeOver(uint8_t page);
    uint8_t& at(uint8_t page, uint8_t reg) { return registers_[page * 256u + reg]; }
    uint8_t at(uint8_t page, uint8_t reg) const { return registers_[page * 256u + reg]; }

    std::mutex mutex_;
    std::vector<uint8_t> registers_;
    uint8_t page_ = 0;
    uint8_t active_[kLaneCount];
    // The frame in progress.
    unsigned bit_ = 0;
    uint8_t command_ = 0;
    uint8_t address_ = 0;
    uint8_t byte_ = 0;
};

}  // namespace sim
