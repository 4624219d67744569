/*
 * Models a paged register chip behind a bit-serial port, with a lane map that is staged first and
 * applied later. transfer feeds each bit to nextBit, which collects a command and an address and
 * then reads or writes registers on the current page. Lane settings wait in two configuration
 * pages until a strobe write or takeOverConfig1 copies one into active_, which activeInput
 * reports. select must come before each frame, as it restarts the bit count. nextBit,
 * readRegister, writeRegister and takeOver take no lock and rely on their callers holding mutex_.
 */
#include "sim/M21148Chip.h"

#include <cstring>

namespace sim {

namespace {
constexpr uint8_t kPageRegister = 0xFF;
constexpr uint8_t kMainPage = 0;
constexpr uint8_t kConfig1Page = 3;
constexpr uint8_t kConfig2Page = 5;
constexpr uint8_t kTemperaturePage = 0x21;
constexpr uint8_t kChipCodeRegister = 0x01;
constexpr uint8_t kStrobeRegister = 0x04;
constexpr uint8_t kLosRegisters = 0x50;
constexpr unsigned kLosRegisterCount = 6;
constexpr uint8_t kTemperatureWord = 0x01;
constexpr uint8_t kApplyConfig1 = 0x55;
constexpr uint8_t kApplyConfig2 = 0xD5;
constexpr uint8_t kReadCommand = 3;
constexpr uint8_t kWriteCommand = 2;
// Command and address bits before the data.
constexpr unsigned kHeaderBits = 10;

// Covers the chip code, 0x50 to 0x55 on the main page and the two temperature bytes. Only writes
// over the serial port are checked; poke, setLos and setTemperature change these registers
// directly.
bool readOnly(uint8_t page, uint8_t reg)
{
    if (page == kMainPage) {
        return reg == kChipCodeRegister ||
               (reg >= kLosRegisters && reg < kLosRegisters + kLosRegisterCount);
    }
    return page == kTemperaturePage && (reg == kTemperatureWord || reg == kTemperatureWord + 1);
}
}  // namespace

// One byte for each pairing of 256 pages and 256 registers.
M21148Chip::M21148Chip() : registers_(256u * 256u, 0)
{
    at(kMainPage, kChipCodeRegister) = kChipCode;
    for (unsigned n = 0; n < kLosRegisterCount; ++n) {
        at(kMainPage, static_cast<uint8_t>(kLosRegisters + n)) = 0xFF;
    }
    at(kTemperaturePage, kTemperatureWord) = kStartTemperature >> 8;
    at(kTemperaturePage, kTemperatureWord + 1) = kStartTemperature & 0xFF;
    for (unsigned lane = 0; lane < kLaneCount; ++lane) {
        at(kConfig1Page, static_cast<uint8_t>(lane)) = kNoInput;
        at(kConfig2Page, static_cast<uint8_t>(lane)) = kNoInput;
    }
    // Nothing has been applied yet, so the active map starts without inputs, like both staged
    // pages.
    std::memset(active_, kNoInput, sizeof(active_));
}

void M21148Chip::select()
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Without this reset, the next frame's header would be taken as more data. The page is kept on
    // purpose of the protocol: one frame selects it and later frames use it.
    bit_ = 0;
    command_ = 0;
    address_ = 0;
    byte_ = 0;
}

void M21148Chip::deselect() {}

void M21148Chip::transfer(const uint8_t* tx, uint8_t* rx, size_t length, uint8_t)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < length; ++i) {
        uint8_t out = 0;
        // Bits go most significant first in both directions, and each bit clocked in yields one
        // bit out.
        for (int b = 7; b >= 0; --b) {
            if (nextBit(((tx[i] >> b) & 1) != 0)) {
                out = static_cast<uint8_t>(out | (1u << b));
            }
        }
        rx[i] = out;
    }
}

bool M21148Chip::nextBit(bool in)
{
    // Positions 0 and 1 carry the command, 2 to 9 the address, and the data follows.
    const unsigned position = bit_++;
    if (position < 2) {
        command_ = static_cast<uint8_t>((command_ << 1) | (in ? 1 : 0));
        return false;
    }
    if (position < kHeaderBits) {
        address_ = static_cast<uint8_t>((address_ << 1) | (in ? 1 : 0));
        return false;
    }
    if (command_ == kReadCommand) {
        // One turnaround bit, then the registers from the address on.
        if (position == kHeaderBits) {
            return false;
        }
        // Position 11 gives data bit 0, which is bit 7 of the addressed register; position 19
        // gives 8, the top bit of the next register. The cast wraps the address from 0xFF to 0x00.
        const unsigned data = position - kHeaderBits - 1;
        const auto reg = static_cast<uint8_t>(address_ + data / 8);
        return ((readRegister(reg) >> (7 - data % 8)) & 1) != 0;
    }
    if (command_ == kWriteCommand) {
        // Writes have no turnaround bit, so the first byte is complete at position 17. A byte cut
        // short by the end of the frame is never written.
        const unsigned data = position - kHeaderBits;
        byte_ = static_cast<uint8_t>((byte_ << 1) | (in ? 1 : 0));
        if (data % 8 == 7) {
            writeRegister(static_cast<uint8_t>(address_ + data / 8), byte_);
            byte_ = 0;
        }
    }
    return false;
}

uint8_t M21148Chip::readRegister(uint8_t reg) const
{
    return reg == kPageRegister ? page_ : at(page_, reg);
}

void M21148Chip::writeRegister(uint8_t reg, uint8_t value)
{
    if (reg == kPageRegister) {
        // The new page applies at once, even within a burst: in a write starting at 0xFF, the
        // second byte lands in register 0x00 of the page just selected.
        page_ = value;
        return;
    }
    if (readOnly(page_, reg)) {
        return;
    }
    // The strobe value is stored like any other; only 0x55 and 0xD5 also apply a page.
    at(page_, reg) = value;
    if (page_ == kMainPage && reg == kStrobeRegister) {
        if (value == kApplyConfig1) {
            takeOver(kConfig1Page);
        } else if (value == kApplyConfig2) {
            takeOver(kConfig2Page);
        }
    }
}

void M21148Chip::takeOver(uint8_t page)
{
    // Copies the whole map, so lanes staged one by one change together.
    for (unsigned lane = 0; lane < kLaneCount; ++lane) {
        active_[lane] = at(page, static_cast<uint8_t>(lane));
    }
}

void M21148Chip::takeOverConfig1()
{
    // Has the effect of strobe value 0x55 without a register write, and leaves the strobe register
    // as it was.
    std::lock_guard<std::mutex> guard(mutex_);
    takeOver(kConfig1Page);
}

uint8_t M21148Chip::activeInput(unsigned lane)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A lane out of range reads like one with no input.
    return lane < kLaneCount ? active_[lane] : kNoInput;
}

void M21148Chip::setLos(uint64_t lost)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (unsigned n = 0; n < kLosRegisterCount; ++n) {
        // Lowest byte first: bit 10 of the mask becomes bit 2 of register 0x51. Bits 48 and up are
        // ignored.
        at(kMainPage, static_cast<uint8_t>(kLosRegisters + n)) =
            static_cast<uint8_t>(lost >> (8 * n));
    }
}

void M21148Chip::setTemperature(uint16_t word)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // High byte first, unlike the LOS mask.
    at(kTemperaturePage, kTemperatureWord) = static_cast<uint8_t>(word >> 8);
    at(kTemperaturePage, kTemperatureWord + 1) = static_cast<uint8_t>(word);
}

uint8_t M21148Chip::registerAt(uint8_t page, uint8_t reg)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return reg == kPageRegister ? page_ : at(page, reg);
}

bool M21148Chip::poke(uint32_t registerAddress, uint32_t value)
{
    // The high byte of the address is the page, so 0x2101 is register 0x01 of page 0x21.
    if (registerAddress > 0xFFFF || value > 0xFF) {
        return false;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    const auto page = static_cast<uint8_t>(registerAddress >> 8);
    const auto reg = static_cast<uint8_t>(registerAddress);
    // The page register is shared by all pages, so any address ending in FF sets it. Poking skips
    // the read-only check and the strobe action: 0x55 poked into the strobe register applies
    // nothing.
    if (reg == kPageRegister) {
        page_ = static_cast<uint8_t>(value);
    } else {
        at(page, reg) = static_cast<uint8_t>(value);
    }
    return true;
}

bool M21148Chip::peek(uint32_t registerAddress, uint32_t* value)
{
    // The active map has its own address window, tested before the 16-bit limit. No lock is taken
    // here because activeInput and registerAt each take it, and locking twice would deadlock.
    if (registerAddress >= kActiveBase && registerAddress < kActiveBase + kLaneCount) {
        *value = activeInput(registerAddress - kActiveBase);
        return true;
    }
    if (registerAddress > 0xFFFF) {
        return false;
    }
    *value = registerAt(static_cast<uint8_t>(registerAddress >> 8),
                        static_cast<uint8_t>(registerAddress));
    return true;
}

}  // namespace sim
