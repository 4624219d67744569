#pragma once

#include "routing/M21148Crosspoint.h"
#include "routing/M21148Driver.h"
#include "routing/M21148SpiRegisterAccess.h"
#include "routing/ZarnCrosspoint.h"
#include "runtime/hw/SpiBus.h"
#include "runtime/hw/SpiDevice.h"

#include <memory>

class Gpio;
class Log;

// The motherboard's video crosspoint of the 16-slot frame: two M21148 chips,
// each on an SPI node of its own with its glitch device on a shared third
// node, and the update line both chips take their configuration over on.
// init() sets both chips up and builds the 24x24 crosspoint; the tick polls
// its loss-of-signal registers every kPollPeriodMs.
class ZarnCrosspointM21148 : public ZarnCrosspoint
{
public:
    static constexpr unsigned int kChipCount = M21148Crosspoint::kChipCount;
    static constexpr unsigned int kPollPeriodMs = 100;
    static constexpr uint32_t kSpiClockHz = 2500000;
    // SPI mode 1 for the chips, mode 3 for the glitch devices.
    static constexpr uint32_t kChipMode = 1;
    static constexpr uint32_t kGlitchMode = 3;
    // Start-up settings of every lane: equalisation level 8 (0x37), swing 2.
    static constexpr unsigned char kStartEqualisation = 8;
    static constexpr unsigned char kStartSwing = 2;

    // None of the buses or the line is owned; nothing is created yet.
    ZarnCrosspointM21148(SpiBus* chip0Bus, SpiBus* chip1Bus, SpiBus* glitchBus, Gpio* update,
                         TimerService* timerService = nullptr, Log* log = nullptr);
    ~ZarnCrosspointM21148() override;

    // Chip failures are logged by the drivers and do not stop it: true.
    // A second call changes nothing.
    bool init() override;
    CrosspointHardwareInterface* getCrosspointHardwareInterface() override
    {
        return crosspoint_.get();
    }
    // For the boards' lane switching; null until init.
    M21148Crosspoint* getM21148Crosspoint() { return crosspoint_.get(); }

    void tick() override;
    // The mean of the chip's four sensors; 0.0 for a chip above 1 and NaN
    // when the chip could not be read.
    float getAvarageCurrentXpTemperature(unsigned char chip) override;
    // Stops the poll and puts both chips into standby, or wakes them and
    // resumes it.
    void enterStandby() override;
    void exitStandby() override;

    // Card 0's chips 0 and 1; none (null, 0) above.
    const char* DebugProtocol__ChipName(unsigned char card, unsigned char chip) override;
    unsigned int DebugProtocol__Read(unsigned char card, unsigned char chip, unsigned char page,
                                     unsigned char address, unsigned char length,
                                     unsigned char* data) override;
    unsigned int DebugProtocol__Write(unsigned char card, unsigned char chip, unsigned char page,
                                      unsigned char address, unsigned char length,
                                      unsigned char* data) override;
    using DebugProtocolCard::DebugProtocol__ChipName;
    using DebugProtocolCard::DebugProtocol__Read;
    using DebugProtocolCard::DebugProtocol__Write;

    // Degrees Celsius of a sensor's 4-bit code.
    static const short kCelsius[16];
    // The mean of the word's four codes.
    static float averageTemperature(unsigned short word);

private:
    void setUpChip(unsigned int chip);
    // Null for a chip above 1 and before init.
    M21148Driver* driverFor(unsigned char chip);

    // Declared in the order they are built, so they go in reverse: the
    // crosspoint before the drivers, the drivers before their accesses and
    // devices.
    SpiBus* chipBuses_[kChipCount];
    SpiBus* glitchBuses_[kChipCount];
    SpiBus::CommonSettings chipSettings_;
    SpiBus::CommonSettings glitchSettings_;
    Gpio* update_;
    Log* log_;
    std::unique_ptr<SpiDevice> chipDevices_[kChipCount];
    std::unique_ptr<SpiDevice> glitchDevices_[kChipCount];
    std::unique_ptr<M21148SpiRegisterAccess> accesses_[kChipCount];
    std::unique_ptr<M21148Driver> drivers_[kChipCount];
    M21148Driver* driverArray_[kChipCount] = {};
    std::unique_ptr<M21148Crosspoint> crosspoint_;
};
