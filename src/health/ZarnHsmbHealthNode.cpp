/*
 * Turns the board's voltages, temperatures and fan speeds into measurements, group states and one
 * overall state. The constructor links the measurements into a chain and registers those that stay
 * listed, while the 48 V rail and the current share get property wrappers that tick() shows or
 * hides. getMeasurement() picks a getter of the status object, or asks the crosspoint for a chip
 * temperature. tick() refreshes the measurements under the measurement lock, derives the group
 * severities from them, takes the highest as the overall state and then runs the base tick.
 */
#include "health/ZarnHsmbHealthNode.h"

#include "health/HealthBoardSource.h"
#include "health/HealthLog.h"
#include "health/PropertyMeasurement.h"
#include "health/ZarnHealthStatus.h"
#include "routing/ZarnCrosspoint.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

#include <algorithm>
#include <cmath>

namespace {

// In measurement-index order, which is also the chain's order.
const HealthNode::AnalogLimits kHsmbLimits[] = {
    {Measurement::Voltage, 1.05f, 1.02f, 1.08f, 1.00f, 1.10f},
    {Measurement::Voltage, 1.2f, 1.16f, 1.24f, 1.14f, 1.26f},
    {Measurement::Voltage, 1.5f, 1.46f, 1.55f, 1.43f, 1.58f},
    {Measurement::Voltage, 3.3f, 3.2f, 3.4f, 3.14f, 3.47f},
    {Measurement::Voltage, 5.0f, 4.95f, 5.25f, 4.85f, 5.36f},
    {Measurement::Voltage, 12.0f, 11.5f, 12.6f, 11.0f, 13.0f},
    {Measurement::Voltage, 48.0f, 46.0f, 52.0f, 44.0f, 56.0f},
    {Measurement::Temperature, 55.0f, 0.0f, 75.0f, 0.0f, 85.0f},
    {Measurement::Temperature, 55.0f, 0.0f, 75.0f, 0.0f, 85.0f},
    {Measurement::Temperature, 40.0f, 0.0f, 75.0f, 0.0f, 85.0f},
    {Measurement::FanSpeed, 0.0f, 10.0f, 65535.0f, 0.0f, 65535.0f},
    {Measurement::FanSpeed, 0.0f, 10.0f, 65535.0f, 0.0f, 65535.0f},
    {Measurement::FanSpeed, 0.0f, 10.0f, 65535.0f, 0.0f, 65535.0f},
};

struct ChipMessages
{
    const char* faulty;
    const char* hot;
    const char* baked;
};
// Indexed by chip number in checkChip(), so the entries must follow the crosspoint's numbering and
// cover each chip that getMeasurement() asks for, 0 and 1.
const ChipMessages kChipMessages[] = {
    {"QORXP chip #0 is probably faulty", "QORXP chip #0: getting hot",
     "QORXP chip #0: getting baked"},
    {"QORXP chip #1 is probably faulty", "QORXP chip #1: getting hot",
     "QORXP chip #1: getting baked"},
};
// What a chip's sensor reads when it is broken, and where it gets too warm.
constexpr float kFaultyHigh = 125.0f;
constexpr float kFaultyLow = -55.0f;
constexpr float kHot = 100.0f;

}  // namespace

ZarnHsmbHealthNode::ZarnHsmbHealthNode(ZarnCrosspoint* crosspoint, TimerService* timerService)
    : HealthNode(timerService),
      crosspoint_(crosspoint),
      unevenCurrentShare_("UnevenCurrentShare", 2, ZarnStatusMeasurement::custom1Levels),
      boardsInRightSlot_("BoardsInRightSlotState", ZarnStatusMeasurement::kStandardLevelCount,
                         ZarnStatusMeasurement::standardLevels),
      temperatureState_("TemperatureState", ZarnStatusMeasurement::kStandardLevelCount,
                        ZarnStatusMeasurement::standardLevels),
      voltageState_("VoltageState", ZarnStatusMeasurement::kStandardLevelCount,
                    ZarnStatusMeasurement::standardLevels),
      fanState_("FanState", ZarnStatusMeasurement::kStandardLevelCount,
                ZarnStatusMeasurement::standardLevels),
      overallState_("OverallHealthState", ZarnStatusMeasurement::kStandardLevelCount,
                    ZarnStatusMeasurement::standardLevels)
{
    // The analog measurements get this node as their source and come first in the chain; the loop
    // below hangs the six states behind the last of them, each becoming the new tail.
    Measurement* last =
        makeAnalogMeasurements(this, kHsmbLimits, analogCount, analog_, measurementCount_);
    for (Measurement* status :
         {static_cast<Measurement*>(&unevenCurrentShare_),
          static_cast<Measurement*>(&boardsInRightSlot_),
          static_cast<Measurement*>(&temperatureState_), static_cast<Measurement*>(&voltageState_),
          static_cast<Measurement*>(&fanState_), static_cast<Measurement*>(&overallState_)}) {
        last->appendNewMeasurement(status);
        last = status;
    }

    // The two loops leave out v48V, which lies between v12V and xp0 in the index order. It is in
    // the chain, but is listed only through its property wrapper, as is the uneven current share.
    for (unsigned int index = v1V05; index <= v12V; ++index) {
        addMeasurement(analog_[index].get());
    }
    for (unsigned int index = xp0; index <= fan3; ++index) {
        addMeasurement(analog_[index].get());
    }
    addMeasurement(&boardsInRightSlot_);
    addMeasurement(&temperatureState_);
    addMeasurement(&voltageState_);
    addMeasurement(&fanState_);
    addMeasurement(&overallState_);
    // Shown only while their conditions hold.
    voltage48VProperty_ =
        std::make_shared<PropertyMeasurement>(analog_[v48V].get(), &getMeasurementLock());
    unevenCurrentShareProperty_ =
        std::make_shared<PropertyMeasurement>(&unevenCurrentShare_, &getMeasurementLock());
}

ZarnHsmbHealthNode::~ZarnHsmbHealthNode()
{
    // Done here and not left to the base destructor: by the time that runs, the measurements and
    // states that tick() uses are already destroyed.
    stopTicks();
}

// Reads one chip and keeps the status object up to date on the way. xp0 and xp1 store the fresh
// reading; xp1Stored stores nothing and takes the value held there. The status pointer is not
// tested here, so callers must have done so, as getMeasurement() does.
float ZarnHsmbHealthNode::readChipTemperature(unsigned int index, unsigned char chip)
{
    ZarnHealthStatus* status = ZarnHealthStatus::getInstance();
    const float read =
        crosspoint_ != nullptr ? crosspoint_->getAvarageCurrentXpTemperature(chip) : 0.0f;
    float value = read;
    if (index == xp0) {
        status->setHsmbXp0Temperature(read);
    } else {
        if (index == xp1) {
            status->setHsmbXp1Temperature(read);
        }
        // Both xp1 and xp1Stored are judged by the stored value. For xp1 that value was set just
        // above, which is why the set has to come before this get.
        status->getHsmbXp1Temperature(value);
    }
    // A chip that could not be read gives no number to judge.
    const bool valid = !std::isnan(value);
    analog(index).setReadingSuccessful(valid);
    if (valid) {
        checkChip(chip, value);
    }
    return value;
}

// Logs at most one message for a reading. The value must not be NaN, which the caller has ruled
// out, and the chip number must be an index of kChipMessages.
void ZarnHsmbHealthNode::checkChip(unsigned char chip, float value)
{
    const ChipMessages& messages = kChipMessages[chip];
    const char* message = nullptr;
    // The faulty values are tested first because 125 is also above kHot and would otherwise be
    // logged as baked. A reading of 104 fails the first two tests and is logged as baked; one of
    // 90 logs nothing.
    if (value == kFaultyHigh || value == kFaultyLow) {
        message = messages.faulty;
    } else if (value == kHot) {
        message = messages.hot;
    } else if (value > kHot) {
        message = messages.baked;
    }
    if (message != nullptr) {
        HealthLog::get()->log(Log::Error, "HW", 0, "%s", message);
    }
}

float ZarnHsmbHealthNode::getMeasurement(unsigned int index)
{
    ZarnHealthStatus* status = ZarnHealthStatus::getInstance();
    // The index check also protects the switch, whose default takes whatever has no case of its
    // own. This early exit leaves the measurement's success flag as it was.
    if (status == nullptr || index >= analogCount) {
        return 0.0f;
    }
    // The rails and fans differ only in the getter, so the switch just selects it and the read and
    // validity step below is shared. The chip temperatures return directly because they set their
    // own validity.
    bool (ZarnHealthStatus::*getter)(float&) const = nullptr;
    switch (index) {
        case v1V05:
            getter = &ZarnHealthStatus::getHsmbVoltage1V05;
            break;
        case v1V2:
            getter = &ZarnHealthStatus::getHsmbVoltage1V2;
            break;
        case v1V5:
            getter = &ZarnHealthStatus::getHsmbVoltage1V5;
            break;
        case v3V3:
            getter = &ZarnHealthStatus::getHsmbVoltage3V3;
            break;
        case v5V:
            getter = &ZarnHealthStatus::getHsmbVoltage5V;
            break;
        case v12V:
            getter = &ZarnHealthStatus::getHsmbVoltage12V;
            break;
        case v48V:
            getter = &ZarnHealthStatus::getHsmbVoltage48V;
            break;
        case xp0:
            return readChipTemperature(index, 0);
        case xp1:
        case xp1Stored:
            return readChipTemperature(index, 1);
        case fan1:
            getter = &ZarnHealthStatus::getHsmbFanSpeed1;
            break;
        case fan2:
            getter = &ZarnHealthStatus::getHsmbFanSpeed2;
            break;
        // Only fan3 arrives here: larger indexes were turned away above and the other ones have
        // cases. A new index placed before analogCount needs its own case, or it would show the
        // speed of fan 3.
        default:
            getter = &ZarnHealthStatus::getHsmbFanSpeed3;
            break;
    }
    float value = 0.0f;
    const bool valid = (status->*getter)(value);
    analog(index).setReadingSuccessful(valid);
    // A fan that cannot be read counts as standing still.
    if (index >= fan1 && !valid) {
        value = 0.0f;
    }
    return value;
}

// Takes the worst severity in the range, both ends included: severities 0, 2 and 1 give 2. The
// range must stay below analogCount.
uint8_t ZarnHsmbHealthNode::groupState(unsigned int first, unsigned int last) const
{
    uint8_t state = 0;
    for (unsigned int index = first; index <= last; ++index) {
        state = std::max(state, severityOf(*analog_[index]));
    }
    return state;
}

void ZarnHsmbHealthNode::tick()
{
    ZarnHealthStatus* status = ZarnHealthStatus::getInstance();
    if (status == nullptr) {
        return;
    }
    // Read once, so that the list, the 48 V measurement and the voltage state agree within one
    // tick even if the input changes meanwhile.
    const bool has48V = status->getHsmbHas48VInput();
    const bool shareShown = status->isPsu2Enabled() && has48V;
    // The list changes under the node lock, which comes before the
    // measurement lock; the slot check logs through the boards' own locks.
    showProperty(voltage48VProperty_, has48V);
    showProperty(unevenCurrentShareProperty_, shareShown);
    const bool misplaced = HealthBoardSource::get().findMisplacedBoard();

    {
        LockGuard guard(getMeasurementLock());
        for (unsigned int index = v1V05; index <= v12V; ++index) {
            analog(index).handler();
        }
        for (unsigned int index = xp0; index <= fan3; ++index) {
            analog(index).handler();
        }
        // While the input is absent the rail is neither refreshed here nor counted in the voltage
        // state below, so an old severity cannot linger in the result.
        if (has48V) {
            analog(v48V).handler();
        }
        uint8_t overall = 0;
        // While the share is hidden its state keeps the last value and adds nothing to the overall
        // state.
        if (shareShown) {
            float current1 = 0.0f;
            float current2 = 0.0f;
            // Both currents must be readable before they are compared; if one is not, the share
            // counts as even. With the limit of 2.0, currents of 10.0 and 12.5 are uneven, while
            // 10.0 and 12.0 are not, as the difference must exceed the limit.
            const bool uneven = status->getPsu1Current48V(current1) &&
                                status->getPsu2Current48V(current2) &&
                                std::fabs(current1 - current2) > kCurrentShareLimit;
            if (uneven) {
                unevenCurrentShare_.setValue(0, false, true);
                overall = 2;
            } else {
                unevenCurrentShare_.setValue(1, false, false);
            }
        }
        if (misplaced) {
            // The numbering is the reverse of the current share's: here 1 is the bad state and 0
            // the good one, there 0 is uneven and 1 even.
            boardsInRightSlot_.setValue(1, false, true);
            overall = 2;
        } else {
            boardsInRightSlot_.setValue(0, false, false);
        }
        const uint8_t temperature = groupState(xp0, xp1Stored);
        setState(temperatureState_, temperature);
        uint8_t voltage = groupState(v1V05, v12V);
        if (has48V) {
            voltage = std::max(voltage, severityOf(analog(v48V)));
        }
        setState(voltageState_, voltage);
        const uint8_t fans = groupState(fan1, fan3);
        setState(fanState_, fans);
        // Uneven currents or a misplaced board have already raised this to 2, and the maximum
        // keeps that. With none of these, temperature 0, voltage 1 and fans 0 give an overall 1.
        overall = std::max({overall, temperature, voltage, fans});
        setState(overallState_, overall);
    }
    // Runs after the guard's block has closed, with the states of this pass already set.
    HealthNode::tick();
}
