#pragma once

#include "health/Emc2300.h"
#include "health/PowerDrawer.h"
#include "health/ZarnLm96000Reader.h"
#include "runtime/LoggedFault.h"
#include "runtime/TimerService.h"
#include "runtime/hw/I2cDevice.h"

#include <cstdint>
#include <string>

class I2cBus;
class SetUpReport;

// The poller of the chassis health hardware: once a second it reads the
// monitors of the motherboard (0x5C) and of the two power trays (0x58,
// 0x5A), turns their inputs into rail voltages, currents, temperatures, fan
// speeds and drawer signals, judges each drawer's state and reads the SoC
// temperature. It owns the two power drawers and drives the fan outputs.
//
// Every access runs on the "TimerService" thread (its tick, the drawers'
// ticks and the health and fan nodes that call its getters and setters), so
// it needs no lock of its own; the bus lock serialises the transfers. A
// value whose reading failed keeps what the reader last had and reads
// invalid. A SoC temperature file that cannot be opened, cannot be read or
// holds no number or a negative one is read as it always is, and logged
// once when that starts and once when it ends. A monitor that refuses steps
// of its set-up reads invalid where it must; the set-up goes on, and each
// such monitor is one Error line naming it and its first refused step.
class ZarnHealthStatus : public TimerService::CallbackInterface
{
public:
    enum PsuState : uint8_t { operational = 0, noPower = 1, fail = 2, notPresent = 3 };

    static constexpr unsigned int kPollPeriodMs = 1000;
    static constexpr const char* kSocTemperaturePath = "/sys/class/thermal/thermal_zone0/temp";
    static constexpr uint8_t kHsmbMonitorAddress = 0x5C;
    static constexpr uint8_t kTray1MonitorAddress = 0x58;
    static constexpr uint8_t kTray2MonitorAddress = 0x5A;
    static constexpr unsigned char kPwmFrequencyCode = 14;
    static constexpr uint8_t kFullDuty = 255;

    static ZarnHealthStatus* instance;
    static TimerService* timerService;

    // Builds, sets up and registers the poller on the bus (not owned; it
    // outlives the poller). Nothing happens for a null bus or when the poller
    // exists. secondDrawerAbsent: drawer 2 is not supervised.
    static void init(I2cBus* bus, bool secondDrawerAbsent);
    // Null before init.
    static ZarnHealthStatus* getInstance() { return instance; }
    // Unregisters and deletes the poller (the application's end; a clean
    // start for tests). Returns once no tick can run on it any more.
    static void destroy();

    ~ZarnHealthStatus() override;
    ZarnHealthStatus(const ZarnHealthStatus&) = delete;
    ZarnHealthStatus& operator=(const ZarnHealthStatus&) = delete;

    void tick() override;
    virtual void readValues();

    PowerDrawer& getPowerDrawer1() { return drawer1_; }
    PowerDrawer& getPowerDrawer2() { return drawer2_; }

    // Each copies the value and answers its validity.
    bool getHsmbVoltage1V05(float& value) const { return hsmb1V05_.get(value); }
    bool getHsmbVoltage1V2(float& value) const { return hsmb1V2_.get(value); }
    bool getHsmbVoltage1V5(float& value) const { return hsmb1V5_.get(value); }
    bool getHsmbVoltage3V3(float& value) const { return hsmb3V3_.get(value); }
    bool getHsmbVoltage5V(float& value) const { return hsmb5V_.get(value); }
    bool getHsmbVoltage12V(float& value) const { return psu2_.rail.get(value); }
    bool getHsmbVoltage48V(float& value) const { return psu1_.rail.get(value); }
    bool getHsmbXp0Temperature(float& value) const { return xp0Temperature_.get(value); }
    bool getHsmbXp1Temperature(float& value) const { return xp1Temperature_.get(value); }
    bool getHsmbFanSpeed1(float& value) const { return hsmbFans_[0].get(value); }
    bool getHsmbFanSpeed2(float& value) const { return hsmbFans_[1].get(value); }
    bool getHsmbFanSpeed3(float& value) const { return hsmbFans_[2].get(value); }
    bool getCecuTemperature(float& value) const { return socTemperature_.get(value); }
    bool getPsu1Temperature(float& value) const { return psu1_.temperature.get(value); }
    bool getPsu1FanSpeed(float& value) const { return psu1_.fanSpeed.get(value); }
    bool getPsu1Current12V(float& value) const { return psu1_.current12V.get(value); }
    bool getPsu1Current48V(float& value) const { return psu1_.current48V.get(value); }
    bool getPsu1DcOk1(bool& value) const { return psu1_.signal(0, value); }
    bool getPsu1DcOk2(bool& value) const { return psu1_.signal(1, value); }
    bool getPsu1PowerGood1(bool& value) const { return psu1_.signal(2, value); }
    bool getPsu1PowerGood2(bool& value) const { return psu1_.signal(3, value); }
    bool getPsu2Temperature(float& value) const { return psu2_.temperature.get(value); }
    bool getPsu2FanSpeed(float& value) const { return psu2_.fanSpeed.get(value); }
    bool getPsu2Current12V(float& value) const { return psu2_.current12V.get(value); }
    bool getPsu2Current48V(float& value) const { return psu2_.current48V.get(value); }
    bool getPsu2DcOk1(bool& value) const { return psu2_.signal(0, value); }
    bool getPsu2DcOk2(bool& value) const { return psu2_.signal(1, value); }
    bool getPsu2PowerGood1(bool& value) const { return psu2_.signal(2, value); }
    bool getPsu2PowerGood2(bool& value) const { return psu2_.signal(3, value); }

    bool isPsu1Enabled() const { return psu1_.enabled; }
    bool isPsu2Enabled() const { return psu2_.enabled; }
    uint8_t getPsu1State() const { return psu1_.state; }
    uint8_t getPsu2State() const { return psu2_.state; }
    bool getPsu1Has48VOutput() const { return psu1_.has48VOutput; }
    bool getPsu2Has48VOutput() const { return psu2_.has48VOutput; }
    bool getHsmbHas48VInput() const { return psu1_.has48VOutput || psu2_.has48VOutput; }

    // Stored by the motherboard node; valid until the next poll.
    void setHsmbXp0Temperature(float value) { xp0Temperature_.set(value, true); }
    void setHsmbXp1Temperature(float value) { xp1Temperature_.set(value, true); }

    // Each answers whether the chip took the duty.
    bool setHsmbFan1PWM(uint8_t duty);
    bool setHsmbFan2PWM(uint8_t duty);
    bool setHsmbFan3PWM(uint8_t duty);
    bool setPsu1FanPWM(uint8_t duty);
    bool setPsu2FanPWM(uint8_t duty);
    // Fans 1, 2, 3 in turn; true only when all three took it.
    bool setHsmbFansPWM(uint8_t duty);

    // A shunt voltage as a current; never below 0 (a NaN stays one).
    static float calculateCurrentFromVoltage(float v, float k, float offset);
    // A tray's NTC divider voltage in degrees Celsius.
    static float calculateTemperatureFromVoltage(float v);
    // The state of a drawer from its presence, its part number and the
    // signals of its PSU block; sets that block's 48 V flag.
    uint8_t calculatePsuState(PowerDrawer& drawer);

private:
    struct Value
    {
        float value = 0.0f;
        bool valid = false;
        bool get(float& out) const
        {
            out = value;
            return valid;
        }
        void set(float v, bool isValid)
        {
            value = v;
            valid = isValid;
        }
    };
    // One power tray's readings.
    struct Psu
    {
        bool enabled = false;
        Value temperature;
        Value fanSpeed;
        Value current48V;
        Value current12V;
        // DC-OK 1, DC-OK 2, power-good 1, power-good 2: the VID bits 0-3.
        bool signals[4] = {};
        bool signalsValid = false;
        // The motherboard rail its monitor measures (48 V on tray 1, 12 V on tray 2).
        Value rail;
        uint8_t state = notPresent;
        bool has48VOutput = false;
        bool signal(unsigned int index, bool& out) const
        {
            out = signals[index];
            return signalsValid;
        }
        void invalidate();
    };
    struct FanOutput
    {
        Emc2300* chip;
        Emc2300::Fan fan;
        uint8_t duty;
        bool applied;
        // The last write failed: logged once, until a write works again.
        bool refused;
    };
    enum FanIndex : unsigned int { hsmbFan1, hsmbFan2, hsmbFan3, psu1Fan, psu2Fan, fanCount };

    ZarnHealthStatus(I2cBus* bus, bool secondDrawerAbsent);
    void setUp();
    // What the chip refuses goes to the report.
    void setUpTray(Emc2300& chip, ZarnLm96000Reader& reader, bool supervised, SetUpReport& report);
    // A motherboard rail measured by a tray monitor's 2.5 V input.
    static void readRail(const ZarnLm96000Reader& reader, Value& rail, float scale, float offset);
    void readHsmb();
    // A supervised tray's pass: its PSU block and its drawer's state.
    void readTray(ZarnLm96000Reader& reader, Psu& psu, PowerDrawer& drawer);
    void readSocTemperature();
    // The log's view of the SoC file's text (read failed with readError, or
    // parsed or not into degrees).
    void judgeSocText(const char* text, int readError, bool parsed, float degrees);
    bool setFanPwm(FanIndex index, uint8_t duty);
    Psu& psuOf(const PowerDrawer& drawer);

    PowerDrawer drawer1_;
    PowerDrawer drawer2_;
    I2cBus* bus_;
    I2cDevice hsmbDevice_;
    I2cDevice tray1Device_;
    I2cDevice tray2Device_;
    Emc2300 hsmbChip_;
    Emc2300 tray1Chip_;
    Emc2300 tray2Chip_;
    ZarnLm96000Reader hsmbReader_;
    ZarnLm96000Reader tray1Reader_;
    ZarnLm96000Reader tray2Reader_;

    Psu psu1_;
    Psu psu2_;
    Value hsmb1V05_;
    Value hsmb1V2_;
    Value hsmb1V5_;
    Value hsmb3V3_;
    Value hsmb5V_;
    Value xp0Temperature_;
    Value xp1Temperature_;
    Value hsmbFans_[3];
    Value socTemperature_;
    LoggedFault socFault_{"HW", std::string("SoC temperature ") + kSocTemperaturePath};
    FanOutput fans_[fanCount];
};
