/*
 * Blinks the green LED from a timer, through an I2C expander and a sysfs file at once. getInstance
 * registers the timer, sets the expander up and stores the outcome in i2cStatus_, which decides
 * how later calls behave. While it is 0, the LED state follows the writes the expander accepts;
 * once it is -1, the expander is left alone and toggleGreen flips the state by itself. The LED
 * operations and the state queries share mutex_.
 */
#include "app/ZarnStmpeLiveLed.h"

#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/hw/Platform.h"

#include <cerrno>
#include <cstring>
#include <string>

ZarnStmpeLiveLed* ZarnStmpeLiveLed::instance = nullptr;

const I2cBus::Settings ZarnStmpeLiveLed::settings = {0, 10000, 2000000, 1};

ZarnStmpeLiveLed::ZarnStmpeLiveLed(TimerService* timerService)
    : timerService_(timerService), sysfsLed_(kSysfsLedPath)
{}

ZarnStmpeLiveLed::~ZarnStmpeLiveLed() = default;

ZarnStmpeLiveLed* ZarnStmpeLiveLed::getInstance()
{
    if (instance != nullptr) {
        return instance;
    }
    instance = new ZarnStmpeLiveLed(TimerService::getInstance());
    const int status = instance->init();
    // Until this store the status is 0, which lets init's own register writes through. After a -1
    // the write helpers return before they use device_, which is null when the bus could not be
    // opened.
    instance->i2cStatus_.store(status);
    if (status != 0) {
        CpuLog::getLog()->log(Log::Error, "LiveLED", 0,
                              "I2C initialization failed. Giving up STMPE live LED control.");
    }
    return instance;
}

void ZarnStmpeLiveLed::destroyInstance()
{
    if (instance == nullptr) {
        return;
    }
    // Returns only once no tick can still run on the instance.
    instance->timerService_->unregisterTimer(instance);
    delete instance;
    instance = nullptr;
}

int ZarnStmpeLiveLed::init()
{
    // The blinking runs whatever the expander does: the sysfs LED alone
    // still shows that the daemon is alive.
    if (timerService_->registerTimer(this, kBlinkPeriodMs) != 0) {
        CpuLog::getLog()->log(Log::Error, "HW", 0, "No blink timer for the live LED");
    }

    // Starts as a failure, so a call that leaves it unset does not pass the test below.
    int opened = -1;
    bus_ = bxr::Platform::get().i2cBus(kBusPath, &opened);
    if (bus_ == nullptr || opened != 0) {
        CpuLog::getLog()->log(Log::Error, "LiveLED", 0, "Opening i2c bus failed");
        return -1;
    }
    device_ = std::make_unique<I2cDevice>(bus_, kDeviceAddress, &settings);
    // The order matters: the GPIO clock first, then both LED pins (0x90 = 0x80 | 0x10) as GPIOs
    // and as outputs, then both LEDs dark. The first failure skips the remaining writes.
    if (initRegister(kSysCtrl2Register, sysCtrlGpioClockOn) != 0 ||
        initRegister(kGpioAfRegister, ledsGpioBitmask) != 0 ||
        initRegister(kGpioDirRegister, ledsGpioBitmask) != 0 || greenOff() != 0 || redOff() != 0) {
        return -1;
    }
    return 0;
}

// Logs a failure directly and leaves refusing_ alone: set-up ends at the first failure, so there
// is no run of refusals to track.
int ZarnStmpeLiveLed::initRegister(uint8_t reg, uint8_t value)
{
    if (i2cStatus_ != 0) {
        return -1;
    }
    ErrorCode result = device_->writeRegister(reg, value);
    if (result.hasError()) {
        CpuLog::getLog()->log(
            Log::Error, "LiveLED", 0,
            "I2C transaction failed for initRegister(), regAddr 0x%x with ErrorCode %u", reg,
            result.getValue());
        return -1;
    }
    return 0;
}

// The state is stored only after the write was accepted, so it shows the last level the expander
// took.
int ZarnStmpeLiveLed::ledOn(uint8_t mask, bool* state)
{
    if (i2cStatus_ != 0) {
        return -1;
    }
    if (!written(device_->writeRegister(kGpioClrPinRegister, mask), "ledOn")) {
        return -1;
    }
    *state = true;
    return 0;
}

int ZarnStmpeLiveLed::ledOff(uint8_t mask, bool* state)
{
    if (i2cStatus_ != 0) {
        return -1;
    }
    if (!written(device_->writeRegister(kGpioSetPinRegister, mask), "ledOff")) {
        return -1;
    }
    *state = false;
    return 0;
}

// Callers hold mutex_, which guards refusing_. Three refusals followed by an accepted write give
// two log lines, an Error at the first and a Notice at the end. Both LEDs share the flag, so an
// accepted write for either one ends the run.
bool ZarnStmpeLiveLed::written(const ErrorCode& result, const char* operation)
{
    // The ticks write every 2 s: a refusal is told when it starts and when
    // it ends, never once a tick.
    if (result.hasError()) {
        if (!refusing_) {
            refusing_ = true;
            CpuLog::getLog()->log(Log::Error, "LiveLED", 0,
                                  "I2C transaction failed for %s() with ErrorCode %u", operation,
                                  result.getValue());
        }
        return false;
    }
    if (refusing_) {
        refusing_ = false;
        CpuLog::getLog()->log(Log::Notice, "LiveLED", 0,
                              "The expander takes the live LED's writes again");
    }
    return true;
}

void ZarnStmpeLiveLed::mirror(const char* level)
{
    if (sysfsLed_.write(level) != 0) {
        // Saved at once, because the logging calls below may change errno.
        const int error = errno;
        // A kind per errno: another reason is told too.
        sysfsFault_.raise(CpuLog::getLog(), static_cast<unsigned int>(error),
                          std::string("cannot be written: ") + std::strerror(error));
    } else {
        sysfsFault_.clear(CpuLog::getLog(), "written again");
    }
}

bool* ZarnStmpeLiveLed::stateTarget(bool* state, bool* scratch) const
{
    return i2cStatus_ != 0 ? scratch : state;
}

int ZarnStmpeLiveLed::greenOff()
{
    LockGuard guard(mutex_);
    bool scratch = false;
    const int result = ledOff(greenLedGpioBitmask, stateTarget(&greenState_, &scratch));
    // Written whatever the expander answered, so the sysfs LED goes dark even when the expander
    // refused.
    mirror("0");
    if (i2cStatus_ != 0) {
        greenState_ = false;
    }
    return result;
}

int ZarnStmpeLiveLed::redOff()
{
    LockGuard guard(mutex_);
    bool scratch = false;
    // Red has no sysfs mirror, and ledOn is called with the green mask only, so redState_ keeps
    // its initial false.
    return ledOff(redLedGpioBitmask, stateTarget(&redState_, &scratch));
}

int ZarnStmpeLiveLed::toggleGreen()
{
    LockGuard guard(mutex_);
    // Read before the write, which may change greenState_ through target. The later steps need the
    // old value: if it was true, the LED is switched off, "0" goes to sysfs and a given-up
    // expander leaves the state false.
    const bool wasLit = greenState_;
    bool scratch = false;
    bool* target = stateTarget(&greenState_, &scratch);
    const int result =
        wasLit ? ledOff(greenLedGpioBitmask, target) : ledOn(greenLedGpioBitmask, target);
    mirror(wasLit ? "0" : "1");
    if (i2cStatus_ != 0) {
        greenState_ = !wasLit;
    }
    return result;
}

void ZarnStmpeLiveLed::tick()
{
    // The result can be dropped: refusals are logged further down, and after a failed set-up every
    // tick gets -1 while the sysfs LED blinks on.
    toggleGreen();
}

bool ZarnStmpeLiveLed::isGreenLit()
{
    LockGuard guard(mutex_);
    // The remembered state, not a reading of the pin; the lock keeps a tick from changing it
    // meanwhile.
    return greenState_;
}

bool ZarnStmpeLiveLed::isRedLit()
{
    LockGuard guard(mutex_);
    return redState_;
}
