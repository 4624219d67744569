/*
 * Behaves as an I2C port expander whose 16 pins are spread over pairs of 8-bit registers. start
 * decides whether the next written byte is the register pointer, and write and read move on from
 * that pointer. Input registers are worked out when read, from the direction, the output latches
 * and outside_. write and poke compare the held pins before and after the change and call the
 * observer once the lock is released.
 */
#include "sim/Max7314Chip.h"

#include <cstring>

namespace sim {

namespace {
// Each is the first of a pair: pins 0 to 7 here, pins 8 to 15 at the next address.
constexpr uint8_t kInput = 0x00;
constexpr uint8_t kOutput = 0x02;
constexpr uint8_t kDirection = 0x06;
}  // namespace

Max7314Chip::Max7314Chip()
{
    // Power-up state: every pin an input, output latches high.
    memset(registers_, 0, sizeof(registers_));
    registers_[kOutput] = registers_[kOutput + 1] = 0xFF;
    registers_[kDirection] = registers_[kDirection + 1] = 0xFF;
}

bool Max7314Chip::start(uint8_t, bool read)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // A read keeps the pointer where the last transfer left it, so a master writes the pointer
    // first and then reads.
    expectPointer_ = !read;
    return true;
}

uint8_t Max7314Chip::readRegister(uint8_t reg) const
{
    if (reg == kInput || reg == kInput + 1) {
        const unsigned half = reg - kInput;
        const uint8_t inputs = registers_[kDirection + half];
        const uint8_t outside = static_cast<uint8_t>(outside_ >> (8 * half));
        // Example: direction 0xF0, outside 0xA5 and output 0x0C read as 0xAC, the high half from
        // outside and the low half from the latches.
        return static_cast<uint8_t>((outside & inputs) | (registers_[kOutput + half] & ~inputs));
    }
    return registers_[reg];
}

uint16_t Max7314Chip::heldLocked() const
{
    const unsigned inputs = registers_[kDirection] | unsigned(registers_[kDirection + 1]) << 8;
    const unsigned high = registers_[kOutput] | unsigned(registers_[kOutput + 1]) << 8;
    const unsigned outputs = ~inputs;
    const unsigned low = ~high;
    // Example: direction 0xFFFE and output 0xFFFE give 0x0001, pin 0 held low.
    return static_cast<uint16_t>(outputs & low);
}

uint16_t Max7314Chip::heldPins()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return heldLocked();
}

void Max7314Chip::setHeldObserver(HeldObserver observer)
{
    std::lock_guard<std::mutex> guard(mutex_);
    heldObserver_ = std::move(observer);
}

void Max7314Chip::reportHeld(uint16_t before)
{
    HeldObserver observer;
    uint16_t after = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        after = heldLocked();
        // Copied under the lock and called after it: mutex_ is not recursive, so an observer
        // calling level would otherwise lock it twice.
        observer = heldObserver_;
    }
    if (after != before && observer) {
        observer(after);
    }
}

bool Max7314Chip::write(const uint8_t* data, size_t length)
{
    const uint16_t before = heldPins();
    const bool written = writeRegisters(data, length);
    reportHeld(before);
    return written;
}

bool Max7314Chip::writeRegisters(const uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    size_t i = 0;
    // Only the first byte after start is the pointer; later write calls of the same transfer carry
    // data only.
    if (expectPointer_ && length > 0) {
        pointer_ = data[i++];
        expectPointer_ = false;
    }
    for (; i < length; ++i) {
        if (pointer_ >= kRegisterCount) {
            // Bytes stored before the end was reached stay written.
            return false;
        }
        // The pointer still advances: three data bytes from 0x00 store only the third, at 0x02.
        if (pointer_ > kInput + 1) {  // the input registers ignore writes
            registers_[pointer_] = data[i];
        }
        ++pointer_;
    }
    return true;
}

void Max7314Chip::read(uint8_t* data, size_t length)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < length; ++i) {
        data[i] = pointer_ < kRegisterCount ? readRegister(pointer_) : 0xFF;
        ++pointer_;
    }
}

bool Max7314Chip::poke(uint32_t registerAddress, uint8_t value)
{
    const uint16_t before = heldPins();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (registerAddress >= kRegisterCount) {
            return false;
        }
        if (registerAddress == kInput || registerAddress == kInput + 1) {
            const unsigned shift = 8 * (registerAddress - kInput);
            // Replaces one byte of outside_: 0x12 poked to 0x01 turns 0x00FF into 0x12FF.
            outside_ =
                static_cast<uint16_t>((outside_ & ~(0xFFu << shift)) | (unsigned(value) << shift));
        } else {
            registers_[registerAddress] = value;
        }
    }
    reportHeld(before);
    return true;
}

// Reports nothing to the observer, as the held set depends only on direction and output.
void Max7314Chip::setOutside(unsigned pin, bool high)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (pin < 16) {
        outside_ = static_cast<uint16_t>(high ? outside_ | 1u << pin : outside_ & ~(1u << pin));
    }
}

bool Max7314Chip::peek(uint32_t registerAddress, uint8_t* value)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (registerAddress >= kRegisterCount) {
        return false;
    }
    *value = readRegister(static_cast<uint8_t>(registerAddress));
    return true;
}

bool Max7314Chip::level(unsigned pin)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // Example: pin 10 is bit 2 of register 0x01.
    return pin < 16 && (readRegister(static_cast<uint8_t>(kInput + pin / 8)) >> (pin % 8) & 1) != 0;
}

bool Max7314Chip::isOutput(unsigned pin)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return pin < 16 && (registers_[kDirection + pin / 8] >> (pin % 8) & 1) == 0;
}

}  // namespace sim
