/*
 * Turns the readings that ZarnHealthStatus holds for one power supply into the measurements of one
 * tray. The constructor creates the measurements and registers them, and each tick then copies the
 * supply's signals, runs the analog handlers and lets evaluate() derive the state levels from the
 * results. A table of member-function pointers per supply lets both trays share this code, with
 * trayOne_ choosing the table. Values are written under the measurement lock, and the handlers
 * have to run before evaluate(), which reads their severities.
 */
#include "health/ZarnPowerTrayHealthNode.h"

#include "health/PropertyMeasurement.h"
#include "health/ZarnHealthStatus.h"
#include "runtime/LockGuard.h"

#include <algorithm>

namespace {

// Just below zero: a current of exactly 0 A is normal.
constexpr float kCurrentFloor = -1e-9f;

// Rows follow the order of the Index enum, so row 2 belongs to current12V and row 3 to current48V.
// PsuGetters::analog uses the same order; a change to one has to be made in all three.
const HealthNode::AnalogLimits kPowerTrayLimits[] = {
    {Measurement::Temperature, 0.0f, 0.0f, 100.0f, 0.0f, 110.0f},
    {Measurement::FanSpeed, 0.0f, 10.0f, 65535.0f, 0.0f, 65535.0f},
    {Measurement::Current, 0.0f, kCurrentFloor, 38.0f, kCurrentFloor, 42.0f},
    {Measurement::Current, 0.0f, kCurrentFloor, 14.0f, kCurrentFloor, 15.6f},
};

// Index of "false" in custom1Levels, where "true" is 0; the numbers run opposite to a C++ bool.
constexpr uint8_t kFalse = 1;
// Index of "Not present" in custom2Levels, and also the highest drawer state that evaluate() takes
// as it is.
constexpr uint8_t kNotPresent = 3;

using FloatGetter = bool (ZarnHealthStatus::*)(float&) const;
using BoolGetter = bool (ZarnHealthStatus::*)(bool&) const;

// The accessors of one supply. Signals count from 1 here but from 0 in the node's measurements, so
// dcOk1 feeds dcOk0_ and dcOk2 feeds dcOk1_.
struct PsuGetters
{
    FloatGetter analog[4];
    BoolGetter dcOk1;
    BoolGetter dcOk2;
    BoolGetter powerGood1;
    BoolGetter powerGood2;
    uint8_t (ZarnHealthStatus::*state)() const;
    bool (ZarnHealthStatus::*has48V)() const;
};
const PsuGetters kPsu1 = {
    {&ZarnHealthStatus::getPsu1Temperature, &ZarnHealthStatus::getPsu1FanSpeed,
     &ZarnHealthStatus::getPsu1Current12V, &ZarnHealthStatus::getPsu1Current48V},
    &ZarnHealthStatus::getPsu1DcOk1,
    &ZarnHealthStatus::getPsu1DcOk2,
    &ZarnHealthStatus::getPsu1PowerGood1,
    &ZarnHealthStatus::getPsu1PowerGood2,
    &ZarnHealthStatus::getPsu1State,
    &ZarnHealthStatus::getPsu1Has48VOutput};
const PsuGetters kPsu2 = {
    {&ZarnHealthStatus::getPsu2Temperature, &ZarnHealthStatus::getPsu2FanSpeed,
     &ZarnHealthStatus::getPsu2Current12V, &ZarnHealthStatus::getPsu2Current48V},
    &ZarnHealthStatus::getPsu2DcOk1,
    &ZarnHealthStatus::getPsu2DcOk2,
    &ZarnHealthStatus::getPsu2PowerGood1,
    &ZarnHealthStatus::getPsu2PowerGood2,
    &ZarnHealthStatus::getPsu2State,
    &ZarnHealthStatus::getPsu2Has48VOutput};

bool readSignal(const ZarnHealthStatus& status, BoolGetter getter)
{
    // The getter's own result is dropped, so a getter that leaves value untouched makes the signal
    // read as false.
    bool value = false;
    (status.*getter)(value);
    return value;
}

}  // namespace

// The level count 2 for enabled_ leaves "UNKNOWN" out of its range; the other true/false signals
// use all three levels of the same table.
ZarnPowerTrayHealthNode::ZarnPowerTrayHealthNode(bool trayOne, TimerService* timerService)
    : HealthNode(timerService),
      trayOne_(trayOne),
      enabled_("Enabled", 2, ZarnStatusMeasurement::custom1Levels),
      dcOk0_("DcOk0", ZarnStatusMeasurement::kCustom1LevelCount,
             ZarnStatusMeasurement::custom1Levels),
      dcOk1_("DcOk1", ZarnStatusMeasurement::kCustom1LevelCount,
             ZarnStatusMeasurement::custom1Levels),
      powerGood0_("PowerGood0", ZarnStatusMeasurement::kCustom1LevelCount,
                  ZarnStatusMeasurement::custom1Levels),
      powerGood1_("PowerGood1", ZarnStatusMeasurement::kCustom1LevelCount,
                  ZarnStatusMeasurement::custom1Levels),
      temperatureState_("TemperatureState", ZarnStatusMeasurement::kStandardLevelCount,
                        ZarnStatusMeasurement::standardLevels),
      currentState_("CurrentState", ZarnStatusMeasurement::kStandardLevelCount,
                    ZarnStatusMeasurement::standardLevels),
      fanState_("FanState", ZarnStatusMeasurement::kStandardLevelCount,
                ZarnStatusMeasurement::standardLevels),
      powerDrawerState_("PowerDrawerState", ZarnStatusMeasurement::kCustom2LevelCount,
                        ZarnStatusMeasurement::custom2Levels),
      overallState_("OverallHealthState", ZarnStatusMeasurement::kStandardLevelCount,
                    ZarnStatusMeasurement::standardLevels)
{
    // Starts from the measurement that makeAnalogMeasurements returns and appends each status to
    // the one before it, so the order of this list is the order of the chain.
    Measurement* last =
        makeAnalogMeasurements(this, kPowerTrayLimits, analogCount, analog_, measurementCount_);
    for (ZarnStatusMeasurement* status :
         {&enabled_, &dcOk0_, &dcOk1_, &powerGood0_, &powerGood1_, &temperatureState_,
          &currentState_, &fanState_, &powerDrawerState_, &overallState_}) {
        last->appendNewMeasurement(status);
        last = status;
    }

    // The second current, dcOk1_ and powerGood1_ are left out here because they depend on a 48 V
    // output; they are wrapped below for tick() to show or hide.
    addMeasurement(&enabled_);
    addMeasurement(analog_[fanSpeed].get());
    addMeasurement(analog_[temperature].get());
    addMeasurement(analog_[current12V].get());
    addMeasurement(&dcOk0_);
    addMeasurement(&powerGood0_);
    addMeasurement(&temperatureState_);
    addMeasurement(&currentState_);
    addMeasurement(&fanState_);
    addMeasurement(&powerDrawerState_);
    addMeasurement(&overallState_);
    // The wrappers receive raw pointers to measurements this node owns, along with the lock under
    // which tick() writes them.
    current48VProperty_ =
        std::make_shared<PropertyMeasurement>(analog_[current48V].get(), &getMeasurementLock());
    dcOk1Property_ = std::make_shared<PropertyMeasurement>(&dcOk1_, &getMeasurementLock());
    powerGood1Property_ =
        std::make_shared<PropertyMeasurement>(&powerGood1_, &getMeasurementLock());
}

// Ticks stop here and not only in the base class, because the members that tick() uses are
// destroyed before the base destructor runs.
ZarnPowerTrayHealthNode::~ZarnPowerTrayHealthNode()
{
    stopTicks();
}

// Index is a position in the Index enum. Without a status instance, or from analogCount upwards,
// the answer is 0 and no measurement's success flag changes.
float ZarnPowerTrayHealthNode::getMeasurement(unsigned int index)
{
    ZarnHealthStatus* status = ZarnHealthStatus::getInstance();
    if (status == nullptr || index >= analogCount) {
        return 0.0f;
    }
    const PsuGetters& psu = trayOne_ ? kPsu1 : kPsu2;
    float value = 0.0f;
    const bool valid = (status->*psu.analog[index])(value);
    // Records whether this reading worked, since the returned number alone cannot tell a failed
    // reading from a real 0.
    analog_[index]->setReadingSuccessful(valid);
    // A fan that cannot be read counts as standing still.
    return index == fanSpeed && !valid ? 0.0f : value;
}

void ZarnPowerTrayHealthNode::setSignal(ZarnStatusMeasurement& signal, bool value)
{
    if (value) {
        signal.setValue(0, false, false);
    } else {
        signal.setValue(kFalse, false, true);
    }
}

// An absent second supply ends the tick early: only enabled_ and powerDrawerState_ are written,
// the other measurements keep their values, and HealthNode::tick() is not reached.
void ZarnPowerTrayHealthNode::tick()
{
    ZarnHealthStatus* status = ZarnHealthStatus::getInstance();
    if (status == nullptr) {
        return;
    }
    if (!trayOne_ && !status->isPsu2Enabled()) {
        LockGuard guard(getMeasurementLock());
        enabled_.setValue(kFalse, false, false);
        powerDrawerState_.setValue(kNotPresent, false, false);
        return;
    }
    const PsuGetters& psu = trayOne_ ? kPsu1 : kPsu2;
    // Read once per tick, so the properties shown, the values updated and the currents judged all
    // follow the same answer.
    const bool has48V = (status->*psu.has48V)();
    showProperty(current48VProperty_, has48V);
    showProperty(dcOk1Property_, has48V);
    showProperty(powerGood1Property_, has48V);
    {
        LockGuard guard(getMeasurementLock());
        enabled_.setValue(0, false, false);
        const bool dcOk1 = readSignal(*status, psu.dcOk1);
        const bool dcOk2 = readSignal(*status, psu.dcOk2);
        const bool powerGood1 = readSignal(*status, psu.powerGood1);
        const bool powerGood2 = readSignal(*status, psu.powerGood2);
        analog_[fanSpeed]->handler();
        analog_[temperature]->handler();
        analog_[current12V]->handler();
        // Without a 48 V output these three keep their earlier values; their properties are hidden
        // and evaluate() skips the second current.
        if (has48V) {
            analog_[current48V]->handler();
            setSignal(dcOk1_, dcOk2);
            setSignal(powerGood1_, powerGood2);
        }
        setSignal(dcOk0_, dcOk1);
        setSignal(powerGood0_, powerGood1);
        evaluate(has48V, (status->*psu.state)());
    }
    HealthNode::tick();
}

// Runs with the measurement lock held by tick(). Severities are 0 for OK, 1 for warning and 2 for
// error, matching the indexes of standardLevels.
void ZarnPowerTrayHealthNode::evaluate(bool has48V, uint8_t drawerState)
{
    static const uint8_t kSeverity[] = {0, 1, 2, 0};
    // A state above 3 counts as "Fail": state 7 becomes level 2, hence severity 2 and the error
    // flag. State 1, "No power", has severity 1 and sets only the warning flag.
    const uint8_t level = drawerState <= kNotPresent ? drawerState : 2;
    const uint8_t severity = kSeverity[level];
    powerDrawerState_.setValue(level, (severity & 1) != 0, (severity & 2) != 0);
    uint8_t overall = severity;
    if (level == kNotPresent) {
        // Old readings of a drawer that is gone say nothing.
        overall = 0;
        setState(temperatureState_, 0);
        setState(currentState_, 0);
        setState(fanState_, 0);
    } else {
        const uint8_t temperatureSeverity = severityOf(*analog_[temperature]);
        uint8_t currentSeverity = severityOf(*analog_[current12V]);
        // The second current counts only when its handler ran in this tick; otherwise an old
        // reading could raise the state.
        if (has48V) {
            currentSeverity = std::max(currentSeverity, severityOf(*analog_[current48V]));
        }
        const uint8_t fanSeverity = severityOf(*analog_[fanSpeed]);
        setState(temperatureState_, temperatureSeverity);
        setState(currentState_, currentSeverity);
        setState(fanState_, fanSeverity);
        // The worst part decides. A drawer at 0 with temperature 1, current 0 and fan 2 gives an
        // overall state of 2.
        overall = std::max({overall, temperatureSeverity, currentSeverity, fanSeverity});
    }
    setState(overallState_, overall);
}
