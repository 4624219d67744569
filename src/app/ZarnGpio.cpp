/*
 * Drives output lines through ioctl calls on one device and offers them as a GPIO bus, as single
 * pins and through named setters. Every level change ends in drive, which issues the request and
 * updates state_ under mutex_; the read functions answer from state_, so they report the level
 * last requested. The named setters and setPin log a refusal, the bus functions return it as an
 * error code. A separate I2C expander is set up on demand by initMax7314.
 */
#include "app/ZarnGpio.h"

#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/SystemRoot.h"
#include "runtime/hw/GpioBusPin.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr unsigned kInputNotSupported = 1;
constexpr unsigned kNoSuchPin = 2;
// The device refused the request (or is not open).
constexpr unsigned kNotDriven = 3;

bool onBus(uint8_t pin)
{
    return pin < ZarnGpio::kBusPinCount;
}

}  // namespace

ZarnGpio::ZarnGpio()
{
    const std::string path = bxr::SystemRoot::resolve(kDevicePath);
    if (device_.open(path.c_str()) != 0) {
        // Every later write fails; this is the only trace of it.
        const int error = errno;
        CpuLog::getLog()->log(Log::Error, "HW", static_cast<unsigned>(error),
                              "Opening %s failed with error %s", kDevicePath, strerror(error));
    }
    // The device has to be opened before these calls, as each one issues a request at once. If
    // opening failed, they still fill state_ with the start levels.
    setHsmbReset(true);
    setIoBootRs(false);
    setIoBootEth(false);
    setIoPwrEn(false);
    setXpSet(false);
    setZrcpReset(false);
    for (unsigned line = 0; line < kPinCount; ++line) {
        pins_[line] = std::make_shared<GpioBusPin>(this, static_cast<uint8_t>(line));
    }
}

ZarnGpio::~ZarnGpio() = default;

bool ZarnGpio::drive(unsigned line, bool level)
{
    // Covers the request and the state word together, so that with two callers on one line the
    // word ends up with the level requested last.
    LockGuard guard(mutex_);
    // Only a failed call is told apart: the state word records the request
    // either way, since the lines cannot be read back.
    const bool driven =
        device_.ioctlWrite(static_cast<int>(kFirstRequest + line), level ? 1u : 0u) >= 0;
    if (level) {
        state_ |= 1u << line;
    } else {
        state_ &= ~(1u << line);
    }
    return driven;
}

void ZarnGpio::driveOrLog(unsigned line, bool level)
{
    // A device that did not open was logged then, once for every line.
    if (!drive(line, level) && device_.isValid()) {
        CpuLog::getLog()->log(Log::Error, "HW", line, "%s refused level %u on line %u", kDevicePath,
                              level ? 1u : 0u, line);
    }
}

void ZarnGpio::setHsmbReset(bool level)
{
    driveOrLog(HsmbReset, level);
}

void ZarnGpio::setIoBootRs(bool level)
{
    driveOrLog(IoBootRs, level);
}

void ZarnGpio::setIoBootEth(bool level)
{
    driveOrLog(IoBootEth, level);
}

void ZarnGpio::setIoPwrEn(bool level)
{
    driveOrLog(IoPwrEn, level);
}

void ZarnGpio::setXpSet(bool level)
{
    driveOrLog(XpSet, level);
}

void ZarnGpio::setZrcpReset(bool level)
{
    driveOrLog(ZrcpReset, level);
}

void ZarnGpio::setPin(Pin pin, bool level)
{
    // A pin outside the bus is dropped without a log entry; the named setters skip this test.
    if (onBus(static_cast<uint8_t>(pin))) {
        driveOrLog(pin, level);
    }
}

ErrorCode ZarnGpio::configureInputPin(uint8_t)
{
    // Answered for any pin number, even one outside the bus.
    return ErrorCode(kInputNotSupported);
}

ErrorCode ZarnGpio::configureInputMask(uint32_t)
{
    return ErrorCode(kInputNotSupported);
}

ErrorCode ZarnGpio::configureOutputPin(uint8_t pin, bool level)
{
    // The direction is fixed, so configuring an output comes down to driving its level at once.
    return setStatePin(pin, level);
}

ErrorCode ZarnGpio::configureOutputMask(uint32_t mask, uint32_t values)
{
    return setStateMask(mask, values);
}

ErrorCode ZarnGpio::getDirectionPin(uint8_t pin, Gpio::Direction_t* direction)
{
    // On this error the caller's variable is left untouched.
    if (!onBus(pin)) {
        return ErrorCode(kNoSuchPin);
    }
    *direction = Gpio::output;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode ZarnGpio::getStatePin(uint8_t pin, bool* level)
{
    if (!onBus(pin)) {
        return ErrorCode(kNoSuchPin);
    }
    LockGuard guard(mutex_);
    *level = (state_ & (1u << pin)) != 0;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode ZarnGpio::getStateBus(uint32_t* values)
{
    LockGuard guard(mutex_);
    *values = state_;
    return ErrorCode(ErrorCode::ok);
}

ErrorCode ZarnGpio::getOutputStatePin(uint8_t pin, bool* level)
{
    return getStatePin(pin, level);
}

ErrorCode ZarnGpio::getOutputStateBus(uint32_t* values)
{
    return getStateBus(values);
}

ErrorCode ZarnGpio::setStatePin(uint8_t pin, bool level)
{
    if (!onBus(pin)) {
        return ErrorCode(kNoSuchPin);
    }
    return drive(pin, level) ? ErrorCode(ErrorCode::ok) : ErrorCode(kNotDriven);
}

ErrorCode ZarnGpio::setStateBus(uint32_t values)
{
    return setStateMask(kBusMask, values);
}

ErrorCode ZarnGpio::setStateMask(uint32_t mask, uint32_t values)
{
    bool driven = true;
    for (unsigned line = 0; line < kBusPinCount; ++line) {
        if ((mask & (1u << line)) != 0 && !drive(line, (values & (1u << line)) != 0)) {
            driven = false;
        }
    }
    return driven ? ErrorCode(ErrorCode::ok) : ErrorCode(kNotDriven);
}

std::shared_ptr<Gpio> ZarnGpio::getGpio(Pin pin)
{
    const unsigned line = static_cast<unsigned>(pin);
    // Repeated calls share the same pin object; a number out of range gives null.
    return line < kPinCount ? pins_[line] : nullptr;
}

int ZarnGpio::initMax7314(I2cBus* bus)
{
    if (expanderBus_) {
        return 0;  // handed out already: replacing the driver would strand its users
    }
    expanderDevice_ =
        std::make_unique<I2cDevice>(bus, Max7314::kFrameAddress, &Max7314::I2cSettings);
    expander_ = std::make_unique<Max7314>(expanderDevice_.get());
    // On failure expanderBus_ stays null, so getMax7314 still hands out nothing and a later call
    // tries again.
    if (expander_->init().hasError()) {
        return -1;
    }
    // Set last, as it marks the set-up as done. It works on a plain pointer to expander_, which in
    // turn uses expanderDevice_, so both must stay in place while the bus is in use.
    expanderBus_ = std::make_shared<Max7314GpioBus>(expander_.get());
    return 0;
}

std::shared_ptr<GpioBus> ZarnGpio::getMax7314()
{
    return expanderBus_;
}
