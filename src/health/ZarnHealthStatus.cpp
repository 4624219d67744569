/*
 * Polls the chassis monitors over I2C and turns raw chip inputs into the values the getters hand
 * out. init() builds the single instance; setUp() prepares chips and readers, sets the fans to
 * full duty and registers three timers, the poller's and one for each drawer. A tick runs
 * readValues(): motherboard, tray 1, tray 2, SoC file. Within a pass, a reader's readValues() must
 * come before its getters, and a tray's signals must be stored before its drawer is judged. Fan
 * duties go the other way, through setFanPwm() straight to the chip.
 */
#include "health/ZarnHealthStatus.h"

#include "health/HealthLog.h"
#include "runtime/CpuLog.h"
#include "runtime/File.h"
#include "runtime/Log.h"
#include "runtime/SetUpReport.h"
#include "runtime/SystemRoot.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

ZarnHealthStatus* ZarnHealthStatus::instance = nullptr;
TimerService* ZarnHealthStatus::timerService = nullptr;

namespace {

constexpr unsigned char kTachometerMode = 1;
// Shunts of the tray outputs: volts per ampere, and the offset of the 12 V one.
constexpr float k12VShunt = 0.178f;
// In amperes, since it is subtracted after the division by the shunt value.
constexpr float k12VOffset = 0.5f;
constexpr float k48VShunt = 0.1f;
// The rail dividers in front of the trays' 2.5 V inputs.
constexpr float k48VRailScale = 19.941f;
constexpr float k48VRailOffset = 0.265f;
constexpr float k12VRailScale = 5.0f;
constexpr float k12VRailOffset = 0.032f;
// At most this many characters of the SoC file are read (millidegrees).
constexpr unsigned int kSocTextLength = 15;

// What can be wrong with the SoC file, each logged once while it lasts.
enum SocFault : unsigned int {
    socNotOpened = 1,
    socUnreadable,
    socEmpty,
    socNoNumber,
    socNegative,
};

// The file's text as a log line may show it: its first line, with any
// other byte that is no printable character shown as "?".
std::string quotedSocText(const char* text)
{
    std::string shown = "\"";
    // Stopping at the newline keeps the log entry on one line: a file holding "-5" and a line end
    // shows as "-5" in quotes.
    for (const char* c = text; *c != '\0' && *c != '\n'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        shown += byte >= 0x20 && byte < 0x7F ? *c : '?';
    }
    return shown + "\"";
}

std::string degreesText(float degrees)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f C", static_cast<double>(degrees));
    return text;
}

}  // namespace

// Clears only the validity marks, so the getters still copy out the last numbers but answer false.
// The rail is left alone because it is measured even without a supervised tray; state and
// has48VOutput are not touched either.
void ZarnHealthStatus::Psu::invalidate()
{
    temperature.valid = false;
    fanSpeed.valid = false;
    current12V.valid = false;
    current48V.valid = false;
    signalsValid = false;
}

// Members are built in the order the class declares them: devices before the chips that point to
// them, chips before their readers, and fans_ last. Keep that order in the class. The rows of
// fans_ must follow FanIndex, which setFanPwm() uses as the index; motherboard fans 1, 2 and 3 are
// the chip outputs fan2, fan0 and fan1.
ZarnHealthStatus::ZarnHealthStatus(I2cBus* bus, bool secondDrawerAbsent)
    : drawer1_(PowerDrawer::drawer1),
      drawer2_(PowerDrawer::drawer2),
      bus_(bus),
      hsmbDevice_(bus, kHsmbMonitorAddress, &Emc2300::i2cSettings),
      tray1Device_(bus, kTray1MonitorAddress, &Emc2300::i2cSettings),
      tray2Device_(bus, kTray2MonitorAddress, &Emc2300::i2cSettings),
      hsmbChip_(&hsmbDevice_),
      tray1Chip_(&tray1Device_),
      tray2Chip_(&tray2Device_),
      hsmbReader_(hsmbChip_),
      tray1Reader_(tray1Chip_),
      tray2Reader_(tray2Chip_),
      fans_{{&hsmbChip_, Emc2300::fan2, 0, false, false},
            {&hsmbChip_, Emc2300::fan0, 0, false, false},
            {&hsmbChip_, Emc2300::fan1, 0, false, false},
            {&tray1Chip_, Emc2300::fan0, 0, false, false},
            {&tray2Chip_, Emc2300::fan0, 0, false, false}}
{
    psu1_.enabled = true;
    psu2_.enabled = !secondDrawerAbsent;
}

ZarnHealthStatus::~ZarnHealthStatus() = default;

void ZarnHealthStatus::init(I2cBus* bus, bool secondDrawerAbsent)
{
    if (bus == nullptr || instance != nullptr) {
        return;
    }
    // Stored first, because setUp() registers its timers through it and destroy() removes them
    // through it.
    timerService = TimerService::getInstance();
    auto* status = new ZarnHealthStatus(bus, secondDrawerAbsent);
    status->setUp();
    // Set only after setUp() has returned; until then getInstance() answers null.
    instance = status;
}

void ZarnHealthStatus::destroy()
{
    if (instance == nullptr) {
        return;
    }
    // Each returns only once no tick of it can still run.
    timerService->unregisterTimer(instance);
    // The drawers are members of the instance, so their timers must be gone before the delete as
    // well.
    timerService->unregisterTimer(&instance->drawer1_);
    timerService->unregisterTimer(&instance->drawer2_);
    delete instance;
    instance = nullptr;
}

void ZarnHealthStatus::setUp()
{
    // The drawers share the monitors' bus object, so one bus lock covers them all.
    drawer1_.init(bus_);
    drawer2_.init(bus_);

    // A chip that did not start reads invalid; what it refused is told once,
    // in one line a chip, and the set-up goes on.
    SetUpReport hsmb(HealthLog::get(), "HW", "HSMB hardware monitor");
    hsmb.check(hsmbChip_.init(), "start");
    for (Emc2300::TachometerSensor sensor :
         {Emc2300::tachometer2, Emc2300::tachometer3, Emc2300::tachometer4}) {
        hsmb.check(hsmbChip_.setTachometerMode(sensor, kTachometerMode), "tachometer mode");
    }
    for (Emc2300::Fan fan : {Emc2300::fan0, Emc2300::fan1, Emc2300::fan2}) {
        hsmb.check(hsmbChip_.setPwmFrequency(fan, kPwmFrequencyCode), "PWM frequency");
        hsmb.check(hsmbChip_.setPwmControlZone(fan, Emc2300::kManualZone), "manual fan control");
    }
    hsmb.finish();
    // Full duty holds until a fan setter writes another one. A refusal here is logged by
    // setFanPwm(), not by the report finished above.
    setHsmbFansPWM(kFullDuty);
    hsmbReader_.setMeasureVoltageVccp(true);
    hsmbReader_.setMeasureVoltageVcc(true);
    hsmbReader_.setMeasureVoltage2V5(true);
    hsmbReader_.setMeasureVoltage5V(true);
    hsmbReader_.setMeasureVoltage12V(true);
    hsmbReader_.setMeasureTachometer2(true);
    hsmbReader_.setMeasureTachometer3(true);
    hsmbReader_.setMeasureTachometer4(true);

    {
        SetUpReport tray1(HealthLog::get(), "HW", "PSU 1 hardware monitor");
        setUpTray(tray1Chip_, tray1Reader_, true, tray1);
    }
    setPsu1FanPWM(kFullDuty);
    {
        SetUpReport tray2(HealthLog::get(), "HW", "PSU 2 hardware monitor");
        setUpTray(tray2Chip_, tray2Reader_, psu2_.enabled, tray2);
        setPsu2FanPWM(kFullDuty);
        if (!psu2_.enabled) {
            // Nothing drives the absent tray's second output.
            tray2.check(tray2Chip_.setPwmControlZone(Emc2300::fan1, Emc2300::kManualZone),
                        "manual fan control");
            // Written to the chip directly, because fans_ has no row for a tray's second output.
            tray2.check(tray2Chip_.setPwmManual(Emc2300::fan1, 0), "second output off");
        }
    }

    // Each registers on its own: one that fails keeps none of the others off.
    const bool polled = timerService->registerTimer(this, kPollPeriodMs) == 0;
    const bool first = timerService->registerTimer(&drawer1_, PowerDrawer::kPollPeriodMs) == 0;
    const bool second = timerService->registerTimer(&drawer2_, PowerDrawer::kPollPeriodMs) == 0;
    if (!polled || !first || !second) {
        CpuLog::getLog()->log(Log::Error, "HW", 0, "No poll timer for the health status");
    }
}

void ZarnHealthStatus::setUpTray(Emc2300& chip, ZarnLm96000Reader& reader, bool supervised,
                                 SetUpReport& report)
{
    report.check(chip.init(), "start");
    report.check(chip.setTachometerMode(Emc2300::tachometer1, kTachometerMode), "tachometer mode");
    report.check(chip.setPwmFrequency(Emc2300::fan0, kPwmFrequencyCode), "PWM frequency");
    report.check(chip.setPwmControlZone(Emc2300::fan0, Emc2300::kManualZone), "manual fan control");
    // The 2.5 V input carries the motherboard rail even without a tray.
    reader.setMeasureVoltage2V5(true);
    // An unsupervised tray has these switched off. They carry, in this order, the 48 V current,
    // the temperature, the 12 V current, the fan speed and the drawer signals, as readTray() takes
    // them.
    reader.setMeasureVoltageVccp(supervised);
    reader.setMeasureVoltage5V(supervised);
    reader.setMeasureVoltage12V(supervised);
    reader.setMeasureTachometer1(supervised);
    reader.setMeasureVid(supervised);
}

void ZarnHealthStatus::tick()
{
    readValues();
}

void ZarnHealthStatus::readValues()
{
    readHsmb();
    readTray(tray1Reader_, psu1_, drawer1_);
    // Must follow readTray(), which has the reader fetch its inputs; readRail() only asks for the
    // result.
    readRail(tray1Reader_, psu1_.rail, k48VRailScale, k48VRailOffset);
    if (psu2_.enabled) {
        readTray(tray2Reader_, psu2_, drawer2_);
    } else {
        // Still read: the 2.5 V input carries the motherboard's 12 V rail.
        tray2Reader_.readValues();
        // The state stays at its initial notPresent and the 48 V flag at false, because this
        // branch never judges the drawer.
        psu2_.invalidate();
    }
    readRail(tray2Reader_, psu2_.rail, k12VRailScale, k12VRailOffset);
    readSocTemperature();
}

// The chip's input names are not the rails they carry here: the 5 V input feeds the 1.5 V value
// and the 12 V input the 5 V value. The voltages are stored as the reader gives them, without
// scaling.
void ZarnHealthStatus::readHsmb()
{
    hsmbReader_.readValues();
    float v = 0.0f;
    bool valid = hsmbReader_.getVoltageVccp(v);
    hsmb1V05_.set(v, valid);
    valid = hsmbReader_.getVoltage2V5(v);
    hsmb1V2_.set(v, valid);
    valid = hsmbReader_.getVoltage5V(v);
    hsmb1V5_.set(v, valid);
    valid = hsmbReader_.getVoltageVcc(v);
    hsmb3V3_.set(v, valid);
    valid = hsmbReader_.getVoltage12V(v);
    hsmb5V_.set(v, valid);
    // The motherboard node stores fresh ones at its next tick.
    xp0Temperature_.valid = false;
    xp1Temperature_.valid = false;
    // Tachometers 3, 4 and 2 belong to fans 1, 2 and 3; a change here must stay in step with the
    // outputs paired in fans_.
    valid = hsmbReader_.getTachometer3(v);
    hsmbFans_[0].set(v, valid);
    valid = hsmbReader_.getTachometer4(v);
    hsmbFans_[1].set(v, valid);
    valid = hsmbReader_.getTachometer2(v);
    hsmbFans_[2].set(v, valid);
}

// psu and drawer must belong to the same tray: calculatePsuState() finds its block from the
// drawer, not from psu, so a mixed pair would judge one tray by the other's signals.
void ZarnHealthStatus::readTray(ZarnLm96000Reader& reader, Psu& psu, PowerDrawer& drawer)
{
    reader.readValues();
    float v = 0.0f;
    bool valid = reader.getVoltage5V(v);
    // The tray's temperature sensor sits on the 5 V input. Only a valid voltage is converted;
    // otherwise the raw number is stored and marked invalid.
    psu.temperature.set(valid ? calculateTemperatureFromVoltage(v) : v, valid);
    valid = reader.getTachometer1(v);
    psu.fanSpeed.set(v, valid);
    valid = reader.getVoltage12V(v);
    psu.current12V.set(valid ? calculateCurrentFromVoltage(v, k12VShunt, k12VOffset) : v, valid);
    valid = reader.getVoltageVccp(v);
    psu.current48V.set(valid ? calculateCurrentFromVoltage(v, k48VShunt, 0.0f) : v, valid);
    // The answer for bit 0 serves as the validity of all four signals.
    psu.signalsValid = reader.getVid0(psu.signals[0]);
    reader.getVid1(psu.signals[1]);
    reader.getVid2(psu.signals[2]);
    reader.getVid3(psu.signals[3]);
    // Comes last because it reads the signals stored just above.
    psu.state = calculatePsuState(drawer);
}

void ZarnHealthStatus::readRail(const ZarnLm96000Reader& reader, Value& rail, float scale,
                                float offset)
{
    float v = 0.0f;
    const bool valid = reader.getVoltage2V5(v);
    // For tray 2, 2.4 V at the input gives 2.4 * 5.0 + 0.032 = 12.032 V.
    rail.set(valid ? v * scale + offset : v, valid);
}

void ZarnHealthStatus::readSocTemperature()
{
    File file;
    if (file.open(bxr::SystemRoot::resolve(kSocTemperaturePath).c_str(), ReadOnly) != 0) {
        // Saved at once, since building the message could change errno.
        const int openError = errno;
        socFault_.raise(HealthLog::get(), socNotOpened,
                        std::string("cannot be opened (") + std::strerror(openError) +
                            "), the temperature reads invalid");
        socTemperature_.valid = false;
        return;
    }
    char text[kSocTextLength + 1] = {};
    const int length = file.read(text, kSocTextLength);
    const int readError = length < 0 ? errno : 0;
    // A failed or empty read leaves an empty text, which the parse below treats as no number.
    text[length > 0 ? length : 0] = '\0';
    unsigned int milliDegrees = 0;
    // "%u" also accepts a minus sign and wraps the number, so "-1000" counts as parsed and yields
    // a huge value; judgeSocText() therefore looks for the sign itself.
    const bool parsed = sscanf(text, "%u", &milliDegrees) == 1;
    if (!parsed) {
        milliDegrees = 0;
    }
    // Dividing by a double keeps the fraction: 45250 becomes 45.25 degrees.
    const auto degrees = static_cast<float>(milliDegrees / 1000.0);
    // Marked valid whatever the parse gave, so a text without a number reads as 0 degrees; only a
    // file that cannot be opened makes the value invalid.
    socTemperature_.set(degrees, true);
    judgeSocText(text, readError, parsed, degrees);
}

// The order of the tests matters: a failed read also leaves an empty text, so the read error is
// checked before emptiness, and the sign only once a number was parsed.
void ZarnHealthStatus::judgeSocText(const char* text, int readError, bool parsed, float degrees)
{
    // The value stays what the reading computes; only the log says that
    // it means nothing.
    const std::string readAs = ", read as " + degreesText(degrees);
    // Skips leading blanks, so a file of nothing but spaces or line ends counts as empty and a
    // minus sign after blanks is still found.
    const char* first = text + std::strspn(text, " \t\n");
    if (readError != 0) {
        socFault_.raise(HealthLog::get(), socUnreadable,
                        std::string("cannot be read (") + std::strerror(readError) + ")" + readAs);
    } else if (!parsed && *first == '\0') {
        socFault_.raise(HealthLog::get(), socEmpty, "holds nothing" + readAs);
    } else if (!parsed) {
        socFault_.raise(HealthLog::get(), socNoNumber,
                        "holds no number (" + quotedSocText(text) + ")" + readAs);
    } else if (*first == '-') {
        socFault_.raise(HealthLog::get(), socNegative,
                        "holds a negative number (" + quotedSocText(first) + ")" + readAs);
    } else {
        socFault_.clear(HealthLog::get(), "read again, " + degreesText(degrees));
    }
}

// Compares addresses, not contents; a drawer that is not drawer2_ gets the first block.
ZarnHealthStatus::Psu& ZarnHealthStatus::psuOf(const PowerDrawer& drawer)
{
    return &drawer == &drawer2_ ? psu2_ : psu1_;
}

uint8_t ZarnHealthStatus::calculatePsuState(PowerDrawer& drawer)
{
    Psu& psu = psuOf(drawer);
    // Cleared on each call, so the flag drops when a 48 V drawer is pulled. It depends on presence
    // and part number alone and is set even when the signals are invalid.
    psu.has48VOutput = false;
    const bool present = drawer.getState() == PowerDrawer::present;
    const ZarnPowerDrawerUid* uid = drawer.getZarnPowerDrawerUid();
    // 0 stands for an absent drawer or one without identity data; a present drawer then falls
    // through to fail at the end.
    const uint64_t partNumber = present && uid != nullptr ? uid->getPartnumberAsInt() : 0;
    if (partNumber == ZarnPowerDrawerUid::pdxB) {
        psu.has48VOutput = true;
    }
    // Bits of an earlier reading say nothing of the drawer now.
    if (!psu.signalsValid) {
        return fail;
    }
    const bool dcOk1 = psu.signals[0];
    const bool dcOk2 = psu.signals[1];
    const bool powerGood1 = psu.signals[2];
    const bool powerGood2 = psu.signals[3];
    if (!present) {
        // An empty slot should show both DC-OK signals low; one that is high contradicts the
        // drawer's absence.
        return !dcOk1 && !dcOk2 ? notPresent : fail;
    }
    if (partNumber == ZarnPowerDrawerUid::pdxA) {
        // This type is judged by its first output alone; the second pair of signals is ignored.
        return !dcOk1 ? noPower : powerGood1 ? operational : fail;
    }
    if (partNumber == ZarnPowerDrawerUid::pdxB) {
        if (dcOk1 && dcOk2) {
            return powerGood1 && powerGood2 ? operational : fail;
        }
        // With two outputs, both DC-OK signals low means no power, while just one low is a
        // failure.
        return !dcOk1 && !dcOk2 ? noPower : fail;
    }
    return fail;
}

float ZarnHealthStatus::calculateCurrentFromVoltage(float v, float k, float offset)
{
    // With the 12 V constants, 1.78 V gives 1.78 / 0.178 - 0.5 = 9.5 A, and 0 V gives -0.5, which
    // is raised to 0.
    const float current = v / k - offset;
    return current < 0.0f ? 0.0f : current;
}

float ZarnHealthStatus::calculateTemperatureFromVoltage(float v)
{
    // B-parameter equation of a 4700 Ohm NTC (at 25 degrees) below 1000 Ohm to 3.3 V.
    const double volts = v;
    // A lower voltage means a hotter sensor. The switch at 2.16 V is about 1895 Ohm, near 50
    // degrees, and the two constants differ there by roughly half a degree.
    const double b = volts < 2.16 ? 3560.0 : 3500.0;
    // Solves the divider for the sensor's resistance: 1.65 V is half the supply, so it equals the
    // 1000 Ohm resistor.
    const double r = volts * 1000.0 / (3.3 - volts);
    const double x = (25.0 - -273.15) * std::log(r / 4700.0) / b;
    // The usual 1/T form, rearranged to give Celsius directly. At 4700 Ohm x is 0 and the result
    // 25; at 1000 Ohm x is about -0.13 and the result about 69.4.
    return static_cast<float>((-273.15 * x + 25.0) / (x + 1.0));
}

bool ZarnHealthStatus::setFanPwm(FanIndex index, uint8_t duty)
{
    static const char* const kNames[fanCount] = {"HSMB fan 1", "HSMB fan 2", "HSMB fan 3",
                                                 "PSU 1 fan", "PSU 2 fan"};
    FanOutput& output = fans_[index];
    // applied tells of the latest write only, while duty keeps the last value the chip accepted.
    output.applied = !output.chip->setPwmManual(output.fan, duty).hasError();
    if (output.applied) {
        output.duty = duty;
    }
    // The ticks write every second: a refusal is told when it starts and
    // when it ends.
    if (output.applied == output.refused) {
        // The two flags are equal only on a change: a first failure has both false and logs the
        // error, the next success has both true and logs the notice. Repeated failures or
        // successes leave them different and log nothing.
        output.refused = !output.applied;
        CpuLog::getLog()->log(
            output.refused ? Log::Error : Log::Notice, "HW", 0,
            output.refused ? "%s does not take its duty %u" : "%s takes its duty %u again",
            kNames[index], static_cast<unsigned>(duty));
    }
    return output.applied;
}

bool ZarnHealthStatus::setHsmbFan1PWM(uint8_t duty)
{
    return setFanPwm(hsmbFan1, duty);
}

bool ZarnHealthStatus::setHsmbFan2PWM(uint8_t duty)
{
    return setFanPwm(hsmbFan2, duty);
}

bool ZarnHealthStatus::setHsmbFan3PWM(uint8_t duty)
{
    return setFanPwm(hsmbFan3, duty);
}

bool ZarnHealthStatus::setPsu1FanPWM(uint8_t duty)
{
    return setFanPwm(psu1Fan, duty);
}

bool ZarnHealthStatus::setPsu2FanPWM(uint8_t duty)
{
    return setFanPwm(psu2Fan, duty);
}

bool ZarnHealthStatus::setHsmbFansPWM(uint8_t duty)
{
    // All three are written, whatever the first ones answered.
    const bool fan1 = setHsmbFan1PWM(duty);
    const bool fan2 = setHsmbFan2PWM(duty);
    const bool fan3 = setHsmbFan3PWM(duty);
    return fan1 && fan2 && fan3;
}
