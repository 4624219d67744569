/*
 * Keeps the bank's state in three 32-bit words, one bit per pin: direction, driven level and
 * outside level. Apart from setInput(), an operation on the pins locks mutex_, passes its mask
 * through usable(), then reads or updates the words. The single-pin configure and set calls turn
 * the pin into a mask and forward to the mask versions. usable(), note() and drive() take no lock
 * and rely on the caller holding it.
 */
#include "sim/SimGpioBank.h"

namespace sim {

namespace {
constexpr unsigned kFailed = 1;
constexpr unsigned kMaxPins = 32;
// A pin number of 32 or more gives an empty mask, which usable() rejects; shifting a 32-bit value
// that far would be undefined.
uint32_t bit(uint8_t pin)
{
    return pin < kMaxPins ? (1u << pin) : 0;
}
}  // namespace

SimGpioBank::SimGpioBank(const std::string& name, uint8_t pinCount, Faults& faults,
                         TransactionLog& log)
    : name_(name), pinCount_(pinCount > kMaxPins ? kMaxPins : pinCount), faults_(faults), log_(log)
{}

uint32_t SimGpioBank::allPins() const
{
    // A shift by 32 is undefined, hence the separate full mask. With 8 pins, (1 << 8) - 1 gives
    // 0xFF.
    return pinCount_ >= kMaxPins ? 0xFFFFFFFFu : ((1u << pinCount_) - 1);
}

bool SimGpioBank::usable(uint32_t mask)
{
    // The fault is taken before the mask is checked, so a call with a bad mask takes one too. A
    // bad mask alone fails without a log line.
    if (faults_.take("gpio:" + name_) != FaultKind::none) {
        log_.append("gpio " + name_ + " ERROR");
        return false;
    }
    // On an 8-pin bank, pin 10 arrives as 0x400, outside 0xFF, and fails. One stray bit fails the
    // whole mask before a pin has changed.
    return mask != 0 && (mask & ~allPins()) == 0;
}

void SimGpioBank::note(uint32_t mask, const std::string& what)
{
    for (uint8_t pin = 0; pin < pinCount_; ++pin) {
        if ((mask & bit(pin)) != 0) {
            log_.append("gpio " + name_ + " " + std::to_string(pin) + " " + what);
        }
    }
}

void SimGpioBank::drive(uint32_t mask, uint32_t values)
{
    for (uint8_t pin = 0; pin < pinCount_; ++pin) {
        if ((mask & bit(pin)) != 0) {
            log_.append("gpio " + name_ + " " + std::to_string(pin) + " = " +
                        ((values & bit(pin)) != 0 ? "1" : "0"));
        }
    }
    // Only the masked bits are replaced: latch 0101 with mask 0011 and values 0010 becomes 0110.
    // Directions stay as they are, so driving an input pin does not change what getStatePin()
    // reports for it.
    latch_ = (latch_ & ~mask) | (values & mask);
}

void SimGpioBank::setInput(uint8_t pin, bool level)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (pin >= pinCount_) {
        return;
    }
    // The level is stored for an output pin as well, and shows once that pin becomes an input.
    inputs_ = level ? (inputs_ | bit(pin)) : (inputs_ & ~bit(pin));
    log_.append("gpio " + name_ + " " + std::to_string(pin) + " input " + (level ? "1" : "0"));
}

ErrorCode SimGpioBank::configureInputPin(uint8_t pin)
{
    // No lock here: mutex_ is not recursive and the mask version takes it.
    return configureInputMask(bit(pin));
}

ErrorCode SimGpioBank::configureInputMask(uint32_t mask)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!usable(mask)) {
        return ErrorCode(kFailed);
    }
    // latch_ is left alone, so getOutputStatePin() still gives the last driven level of a pin
    // turned into an input.
    outputs_ &= ~mask;
    note(mask, "in");
    return ErrorCode(ErrorCode::ok);
}

ErrorCode SimGpioBank::configureOutputPin(uint8_t pin, bool level)
{
    return configureOutputMask(bit(pin), level ? bit(pin) : 0);
}

ErrorCode SimGpioBank::configureOutputMask(uint32_t mask, uint32_t values)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!usable(mask)) {
        return ErrorCode(kFailed);
    }
    outputs_ |= mask;
    latch_ = (latch_ & ~mask) | (values & mask);
    for (uint8_t pin = 0; pin < pinCount_; ++pin) {
        if ((mask & bit(pin)) != 0) {
            log_.append("gpio " + name_ + " " + std::to_string(pin) + " out " +
                        ((values & bit(pin)) != 0 ? "1" : "0"));
        }
    }
    return ErrorCode(ErrorCode::ok);
}

ErrorCode SimGpioBank::getDirectionPin(uint8_t pin, Gpio::Direction_t* direction)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!usable(bit(pin))) {
        return ErrorCode(kFailed);
    }
    *direction = (outputs_ & bit(pin)) != 0 ? Gpio::output : Gpio::input;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode SimGpioBank::getStatePin(uint8_t pin, bool* level)
{
    uint32_t values = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!usable(bit(pin))) {
            return ErrorCode(kFailed);
        }
        // Each bit comes from the latch for an output and from outside for an input: outputs 0x0F,
        // latch 0x05 and inputs 0xF0 give 0x05 | 0xF0 = 0xF5.
        values = (latch_ & outputs_) | (inputs_ & ~outputs_);
    }
    *level = (values & bit(pin)) != 0;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode SimGpioBank::getStateBus(uint32_t* values)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!usable(allPins())) {
        return ErrorCode(kFailed);
    }
    *values = ((latch_ & outputs_) | (inputs_ & ~outputs_)) & allPins();
    return ErrorCode(ErrorCode::ok);
}

ErrorCode SimGpioBank::getOutputStatePin(uint8_t pin, bool* level)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!usable(bit(pin))) {
        return ErrorCode(kFailed);
    }
    *level = (latch_ & bit(pin)) != 0;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode SimGpioBank::getOutputStateBus(uint32_t* values)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!usable(allPins())) {
        return ErrorCode(kFailed);
    }
    *values = latch_ & allPins();
    return ErrorCode(ErrorCode::ok);
}

ErrorCode SimGpioBank::setStatePin(uint8_t pin, bool level)
{
    return setStateMask(bit(pin), level ? bit(pin) : 0);
}

ErrorCode SimGpioBank::setStateBus(uint32_t values)
{
    // Bits of values beyond the bank are masked off in drive() and do not fail the call.
    return setStateMask(allPins(), values);
}

ErrorCode SimGpioBank::setStateMask(uint32_t mask, uint32_t values)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (!usable(mask)) {
        return ErrorCode(kFailed);
    }
    drive(mask, values);
    return ErrorCode(ErrorCode::ok);
}

}  // namespace sim
