/*
 * Models a fan monitor's register file. Bus accesses go through fetch and store, which apply the
 * latching and the write protection; peekRegister and pokeRegister bypass both. The tachometer
 * counts are 16-bit values outside the register array, so the register paths split and join their
 * bytes. The ready bit is worked out at each read from the initialisation flag and the fault
 * table.
 */
#include "sim/Emc2300Chip.h"

#include "sim/TransactionLog.h"

namespace sim {

namespace {
constexpr uint8_t kTachometerFirst = 0x28;
constexpr uint8_t kTachometerLast = 0x2F;
constexpr uint8_t kConfiguration = 0x40;
constexpr uint8_t kReady = 0x04;
constexpr uint8_t kInitialisation = 0x7F;
constexpr uint8_t kInitialisationValue = 0x90;
constexpr uint8_t kCompanyId = 0x3E;
constexpr uint8_t kVersionStepping = 0x3F;
constexpr uint16_t kNoFan = 0xFFFF;
constexpr uint8_t kFirstReading = 0x20;
constexpr uint8_t kVid = 0x43;

// The readings, the identification and the VID inputs are the chip's own.
bool isReadOnly(uint8_t reg)
{
    // Only store asks this; pokeRegister changes these registers all the same.
    return (reg >= kFirstReading && reg <= kTachometerLast) || reg == kCompanyId ||
           reg == kVersionStepping || reg == kVid;
}
}  // namespace

Emc2300Chip::Emc2300Chip(uint8_t address7, Faults& faults)
    : faults_(faults), faultTarget_("emc2300:" + TransactionLog::hex(address7, 2))
{
    for (uint16_t& count : tachometers_) {
        count = kNoFan;
    }
    registers_[kCompanyId] = 0x5C;
    registers_[kVersionStepping] = 0x69;
}

bool Emc2300Chip::neverReady() const
{
    return faults_.peek(faultTarget_) == FaultKind::stuck;
}

uint8_t Emc2300Chip::peekRegister(uint8_t reg)
{
    if (reg >= kTachometerFirst && reg <= kTachometerLast) {
        // Two registers share one count, the even one its low byte: 0x2B is 3 past the first, so
        // index 1 and, being odd, the high byte. This shows the live count, not the latched byte.
        const uint16_t count = tachometers_[(reg - kTachometerFirst) / 2];
        return static_cast<uint8_t>((reg & 1) != 0 ? count >> 8 : count & 0xFF);
    }
    if (reg == kConfiguration) {
        // Bit 2 is computed here, so whatever was written to it in 0x40 is not seen. A `stuck`
        // fault takes effect at the next read, and clearing it brings the bit back.
        const bool ready = initialised_ && !neverReady();
        return static_cast<uint8_t>(ready ? registers_[reg] | kReady : registers_[reg] & ~kReady);
    }
    return registers_[reg];
}

uint8_t Emc2300Chip::fetch(uint8_t reg)
{
    if (reg >= kTachometerFirst && reg <= kTachometerLast) {
        const unsigned index = (reg - kTachometerFirst) / 2u;
        if ((reg & 1) == 0) {
            // Latching keeps both bytes from one count: if 0x12FF becomes 0x1300 between the two
            // reads, the pair still gives 0x12FF. An MSB read before any LSB read returns 0.
            latchedMsb_[index] = static_cast<uint8_t>(tachometers_[index] >> 8);
            return static_cast<uint8_t>(tachometers_[index] & 0xFF);
        }
        return latchedMsb_[index];
    }
    return peekRegister(reg);
}

void Emc2300Chip::store(uint8_t reg, uint8_t value)
{
    // Nothing clears the flag again, so later writes to 0x7F leave the chip initialised. Poking
    // 0x7F does not set it.
    if (reg == kInitialisation && value == kInitialisationValue) {
        initialised_ = true;
    }
    if (!isReadOnly(reg)) {
        registers_[reg] = value;
    }
}

void Emc2300Chip::pokeRegister(uint8_t reg, uint8_t value)
{
    if (reg >= kTachometerFirst && reg <= kTachometerLast) {
        uint16_t& count = tachometers_[(reg - kTachometerFirst) / 2];
        // Replaces one byte and keeps the other: poking 0x12 into 0x29 turns 0xFFFF into 0x12FF.
        // The latched MSB stays as it was.
        count = (reg & 1) != 0 ? static_cast<uint16_t>((count & 0x00FF) | value << 8)
                               : static_cast<uint16_t>((count & 0xFF00) | value);
    } else {
        registers_[reg] = value;
    }
}

void Emc2300Chip::setTachometer(unsigned index, uint16_t count)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (index < kTachometerCount) {
        tachometers_[index] = count;
    }
}

}  // namespace sim
