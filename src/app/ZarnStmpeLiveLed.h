#pragma once

#include "app/SysfsAttribute.h"
#include "runtime/LoggedFault.h"
#include "runtime/Mutex.h"
#include "runtime/TimerService.h"
#include "runtime/hw/I2cBus.h"
#include "runtime/hw/I2cDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The live LED: a green LED on an STMPE811 expander of "/dev/i2c-1" blinks
// every 2000 ms while the daemon runs, mirrored into the LED of sysfs. The
// red LED of the same pair stays off.
//
// When the expander cannot be set up, the blinking goes on in the state and
// the sysfs LED alone; the expander is not tried again. A later write the
// expander refuses is logged when the refusals start and when they end, and
// so is a sysfs LED that cannot be written; either LED keeps blinking as
// far as it takes its writes.
class ZarnStmpeLiveLed : public TimerService::CallbackInterface
{
public:
    static constexpr const char* kBusPath = "/dev/i2c-1";
    static constexpr const char* kSysfsLedPath = "/sys/class/leds/live-v12/brightness";
    static constexpr unsigned kBlinkPeriodMs = 2000;
    // 8-bit form of 0x41.
    static constexpr uint8_t kDeviceAddress = 130;

    static constexpr uint8_t redLedGpioBitmask = 0x10;    // GPIO 4
    static constexpr uint8_t greenLedGpioBitmask = 0x80;  // GPIO 7
    static constexpr uint8_t ledsGpioBitmask = 0x90;
    static constexpr uint8_t sysCtrlGpioClockOn = 0x0B;  // every clock off but the GPIO clock

    static constexpr uint8_t kSysCtrl2Register = 0x04;
    static constexpr uint8_t kGpioSetPinRegister = 0x10;  // pin high: LED dark
    static constexpr uint8_t kGpioClrPinRegister = 0x11;  // pin low: LED lit
    static constexpr uint8_t kGpioDirRegister = 0x13;
    static constexpr uint8_t kGpioAfRegister = 0x17;

    static const I2cBus::Settings settings;

    // The first call sets the LED up and starts the blinking on the process's
    // timer service; it logs once when the expander cannot be used.
    static ZarnStmpeLiveLed* getInstance();
    // For tests: stops the blinking and forgets the instance.
    static void destroyInstance();

    ~ZarnStmpeLiveLed() override;

    void tick() override;

    int greenOff();
    int redOff();
    int toggleGreen();

    bool isGreenLit();
    bool isRedLit();
    // 0 while the expander is in use; -1 once it was given up.
    int getI2cStatus() const { return i2cStatus_.load(); }

private:
    explicit ZarnStmpeLiveLed(TimerService* timerService);

    // Runs once, from getInstance: 0, or -1 when the expander cannot be used.
    int init();
    int initRegister(uint8_t reg, uint8_t value);
    int ledOn(uint8_t mask, bool* state);
    int ledOff(uint8_t mask, bool* state);
    // False when the expander refused the write; a run of refusals is told
    // once when it starts and once when it ends.
    bool written(const ErrorCode& result, const char* operation);
    // The sysfs LED's level; whether it takes it is told as above.
    void mirror(const char* level);
    // Where a write may store the LED state: the state itself while the
    // expander is in use, a scratch variable once it was given up.
    bool* stateTarget(bool* state, bool* scratch) const;

    static ZarnStmpeLiveLed* instance;

    TimerService* timerService_;
    I2cBus* bus_ = nullptr;
    std::unique_ptr<I2cDevice> device_;
    SysfsAttribute sysfsLed_;
    // Every LED operation holds it: tick runs on the timer thread.
    Mutex mutex_;
    // Stored once, by getInstance; a tick may already run then when the
    // timer service was started first.
    std::atomic<int> i2cStatus_{0};
    bool greenState_ = false;
    bool redState_ = false;
    // Guarded by mutex_, as every LED operation is.
    bool refusing_ = false;
    LoggedFault sysfsFault_{"LiveLED", kSysfsLedPath};
};
