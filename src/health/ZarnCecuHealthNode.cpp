/*
 * Evaluates the controller module's temperature at each tick and derives both its temperature
 * state and its overall state from it. The node is also the measurement's access interface,
 * supplying the reading through getMeasurement and recording there whether it succeeded.
 */
#include "health/ZarnCecuHealthNode.h"

#include "health/ZarnHealthStatus.h"
#include "runtime/LockGuard.h"

// The post-increment gives the temperature index 0, the one getMeasurement answers, and leaves the
// count at 1. measurementCount_ must stay declared before temperature_, since members are
// initialised in declaration order.
ZarnCecuHealthNode::ZarnCecuHealthNode(TimerService* timerService)
    : HealthNode(timerService),
      temperature_(Measurement::Temperature, this, measurementCount_++, 40.0f, 0.0f, 65.0f, 0.0f,
                   70.0f, 2.0f, nullptr),
      temperatureState_("TemperatureState", ZarnStatusMeasurement::kStandardLevelCount,
                        ZarnStatusMeasurement::standardLevels),
      overallState_("OverallHealthState", ZarnStatusMeasurement::kStandardLevelCount,
                    ZarnStatusMeasurement::standardLevels)
{
    temperature_.appendNewMeasurement(&temperatureState_);
    temperatureState_.appendNewMeasurement(&overallState_);
    addMeasurement(&temperature_);
    addMeasurement(&temperatureState_);
    addMeasurement(&overallState_);
}

ZarnCecuHealthNode::~ZarnCecuHealthNode()
{
    // Ticks use the measurements declared in this class, so they have to stop before those members
    // are destroyed.
    stopTicks();
}

float ZarnCecuHealthNode::getTemperature()
{
    LockGuard guard(getMeasurementLock());
    return temperature_.getCurrentValue();
}

float ZarnCecuHealthNode::getMeasurement(unsigned int index)
{
    ZarnHealthStatus* status = ZarnHealthStatus::getInstance();
    if (status == nullptr || index != 0) {
        return 0.0f;
    }
    float value = 0.0f;
    temperature_.setReadingSuccessful(status->getCecuTemperature(value));
    return value;
}

void ZarnCecuHealthNode::tick()
{
    if (ZarnHealthStatus::getInstance() == nullptr) {
        return;
    }
    {
        // One lock covers the evaluation and both states, so a reader holding it sees them agree.
        // It is released before the base class's tick runs.
        LockGuard guard(getMeasurementLock());
        temperature_.handler();
        const uint8_t state = severityOf(temperature_);
        setState(temperatureState_, state);
        setState(overallState_, state);
    }
    HealthNode::tick();
}
