/*
 * Starts two crosspoint chips over SPI, builds the 24x24 crosspoint on their drivers and then
 * polls it from a timer tick. init() creates each chip's devices, register access and driver in
 * that order, since each takes raw pointers to what came before, and registers the tick only once
 * the crosspoint exists. Temperature reads and debug accesses find their chip through driverFor(),
 * so they get a defined answer for a chip number out of range or before init(). Hardware failures
 * are logged and the remaining steps still run.
 */
#include "routing/ZarnCrosspointM21148.h"

#include "routing/Qel24x24CrosspointMap.h"
#include "runtime/CpuLog.h"
#include "runtime/Log.h"
#include "runtime/hw/Gpio.h"

#include <limits>
#include <string>

// Indexed by the sensor code. The steps are uneven (code 4 is -10, code 5 is 20, code 6 is 35), so
// a code has to be looked up before averaging; a mean of the codes themselves would give a wrong
// temperature.
const short ZarnCrosspointM21148::kCelsius[16] = {-45, -40, -30, -25, -10, 20,  35,  50,
                                                  65,  80,  95,  110, 115, 125, 130, 135};

// Both glitch entries name the same bus, so setUpChip() can index the chip and glitch buses alike.
ZarnCrosspointM21148::ZarnCrosspointM21148(SpiBus* chip0Bus, SpiBus* chip1Bus, SpiBus* glitchBus,
                                           Gpio* update, TimerService* timerService, Log* log)
    : ZarnCrosspoint(timerService),
      chipBuses_{chip0Bus, chip1Bus},
      glitchBuses_{glitchBus, glitchBus},
      // The node's own chip select.
      chipSettings_{nullptr, kSpiClockHz, kChipMode},
      glitchSettings_{nullptr, kSpiClockHz, kGlitchMode},
      update_(update),
      log_(log != nullptr ? log : CpuLog::getLog())
{}

// The base destructor unregisters as well, but it runs after this class's members are destroyed,
// too late for a tick that uses crosspoint_.
ZarnCrosspointM21148::~ZarnCrosspointM21148()
{
    // Before the chips go: no poll may still be running on them.
    timerService_->unregisterTimer(this);
}

void ZarnCrosspointM21148::setUpChip(unsigned int chip)
{
    chipDevices_[chip] = std::make_unique<SpiDevice>(chipBuses_[chip], &chipSettings_);
    glitchDevices_[chip] = std::make_unique<SpiDevice>(glitchBuses_[chip], &glitchSettings_);
    accesses_[chip] = std::make_unique<M21148SpiRegisterAccess>(
        chipDevices_[chip].get(), glitchDevices_[chip].get(),
        "M21148 chip #" + std::to_string(chip), log_);
    drivers_[chip] = std::make_unique<M21148Driver>(accesses_[chip].get(), log_);
    // The crosspoint takes an array of plain pointers, so this copy has to be filled before init()
    // builds it.
    driverArray_[chip] = drivers_[chip].get();
    // The chip's page is not known after a reset; without page 0 the start-up
    // would write other registers. Each failure is logged by the driver, and
    // the crosspoint works with what the chip takes: a lane it refuses
    // refuses the outputs switched over it.
    if (!drivers_[chip]->forcePage(0).hasError()) {
        drivers_[chip]->initM21148Driver().ignoreErrorCheck();
    }
}

bool ZarnCrosspointM21148::init()
{
    // A set crosspoint_ marks a finished start-up. Building again would replace drivers that the
    // existing crosspoint and its poll still point to.
    if (crosspoint_ != nullptr) {
        return true;
    }
    if (update_ != nullptr) {
        // Logged as a commit's pulse logs it; a commit whose pulse fails
        // refuses its outputs, so a line that stays refused is seen there.
        const bool output = !update_->configureOutput(false).hasError();
        // The line is cleared only if it could be made an output; a failure of either step gives
        // the same message and the start-up goes on.
        if (!output || update_->clear().hasError()) {
            log_->log(Log::Error, "HW", 0, "Cannot pull down updateGpio");
        }
    }
    for (unsigned int chip = 0; chip < kChipCount; ++chip) {
        setUpChip(chip);
    }
    // Nothing else reaches the chips yet: no lock. The driver logs each
    // refused lane setting; the lane keeps what the chip had.
    for (const std::unique_ptr<M21148Driver>& driver : drivers_) {
        // The same index addresses an input's equaliser and an output's swing and buffer, so one
        // loop covers both sides of the chip.
        for (unsigned char lane = 0; lane < M21148Driver::OUTPUT_COUNT; ++lane) {
            driver->setInputEqu(lane, kStartEqualisation).ignoreErrorCheck();
            driver->setOutputSwing(lane, kStartSwing, true).ignoreErrorCheck();
            driver->setOutputBuffer(lane, {0, false}).ignoreErrorCheck();
        }
    }
    Qel24x24CrosspointMap maps;
    // One bit per port: 24 ports give 0xFFFFFF. The 64-bit constant keeps the shift clear of the
    // int range.
    const unsigned long long allPorts = (1ull << Qel24x24CrosspointMap::kPortCount) - 1;
    unsigned char* inputBase = maps.getBaseMap(true, false);
    unsigned char* inputMap = maps.getMap(true, allPorts, false);
    unsigned char* outputBase = maps.getBaseMap(false, false);
    unsigned char* outputMap = maps.getMap(false, allPorts, false);
    crosspoint_ = std::make_unique<M21148Crosspoint>(driverArray_, update_, inputBase, inputMap,
                                                     outputBase, outputMap, log_);
    // Last step, so that the first tick finds a complete crosspoint. Without a timer init() still
    // returns true, and only the polling is absent.
    if (timerService_->registerTimer(this, kPollPeriodMs) != 0) {
        log_->log(Log::Error, "HW", 0, "QELXP: no poll timer");
    }
    return true;
}

M21148Driver* ZarnCrosspointM21148::driverFor(unsigned char chip)
{
    return chip < kChipCount ? drivers_[chip].get() : nullptr;
}

void ZarnCrosspointM21148::tick()
{
    // exitStandby() registers the tick without looking at crosspoint_, so a tick can arrive before
    // init() has built one.
    if (crosspoint_ != nullptr) {
        crosspoint_->handler();
    }
}

float ZarnCrosspointM21148::averageTemperature(unsigned short word)
{
    int sum = 0;
    // One code per four bits, lowest first. The word 0x5678 gives codes 8, 7, 6 and 5, that is 65
    // + 50 + 35 + 20 = 170 and a mean of 42.5; the cast before the division keeps the fraction.
    for (unsigned int shift = 0; shift < 16; shift += 4) {
        sum += kCelsius[(word >> shift) & 0xF];
    }
    return static_cast<float>(sum) / 4.0f;
}

float ZarnCrosspointM21148::getAvarageCurrentXpTemperature(unsigned char chip)
{
    M21148Driver* driver = driverFor(chip);
    if (driver == nullptr) {
        return 0.0f;
    }
    // Should a failed read leave this at 0, the mean would be -45.0, which looks like a real
    // temperature. The result of the read therefore decides whether the word is used.
    unsigned short word = 0;
    driver->lock();
    // The result is held in a local so that the unlock is reached after a failed read too.
    const bool read = !driver->readTemperature(&word).hasError();
    driver->unlock();
    // No mean of codes that were never read.
    return read ? averageTemperature(word) : std::numeric_limits<float>::quiet_NaN();
}

void ZarnCrosspointM21148::enterStandby()
{
    // The poll is stopped first, so that no new one is started on chips that are going into
    // standby.
    timerService_->unregisterTimer(this);
    for (unsigned int chip = 0; chip < kChipCount; ++chip) {
        // The null check allows a call before init(). A chip that refuses is logged, and the next
        // one is still tried.
        if (drivers_[chip] != nullptr && drivers_[chip]->setStandby().hasError()) {
            log_->log(Log::Error, "HW", chip, "QELXP chip #%u: could not enter standby", chip);
        }
    }
}

void ZarnCrosspointM21148::exitStandby()
{
    if (timerService_->registerTimer(this, kPollPeriodMs) != 0) {
        log_->log(Log::Error, "HW", 0, "QELXP: no poll timer");
    }
    for (unsigned int chip = 0; chip < kChipCount; ++chip) {
        if (drivers_[chip] != nullptr && drivers_[chip]->setWakeUp().hasError()) {
            log_->log(Log::Error, "HW", chip, "QELXP chip #%u: could not exit standby", chip);
        }
    }
}

const char* ZarnCrosspointM21148::DebugProtocol__ChipName(unsigned char card, unsigned char chip)
{
    M21148Driver* driver = driverFor(chip);
    return driver != nullptr ? driver->DebugProtocol__ChipName(card, chip) : nullptr;
}

unsigned int ZarnCrosspointM21148::DebugProtocol__Read(unsigned char card, unsigned char chip,
                                                       unsigned char page, unsigned char address,
                                                       unsigned char length, unsigned char* data)
{
    // The chip number alone picks the driver; the card number is handed on unchanged.
    M21148Driver* driver = driverFor(chip);
    return driver != nullptr ? driver->DebugProtocol__Read(card, chip, page, address, length, data)
                             : 0;
}

unsigned int ZarnCrosspointM21148::DebugProtocol__Write(unsigned char card, unsigned char chip,
                                                        unsigned char page, unsigned char address,
                                                        unsigned char length, unsigned char* data)
{
    M21148Driver* driver = driverFor(chip);
    return driver != nullptr ? driver->DebugProtocol__Write(card, chip, page, address, length, data)
                             : 0;
}
