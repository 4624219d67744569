/*
 * Ties a module's measurements to its property list and to a periodic timer. The tick collects the
 * changed properties under the locks and asks them to update after releasing both. The static
 * helpers rate a measurement's severity, copy it into a status measurement and build chained
 * analog measurements from a table.
 */
#include "health/HealthNode.h"

#include "health/Measurement.h"
#include "health/PropertyMeasurement.h"
#include "health/ZarnAnalogMeasurement.h"
#include "health/ZarnStatusMeasurement.h"
#include "runtime/CpuLog.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"

#include <vector>

HealthNode::HealthNode(TimerService* timerService)
    : Bx3Node("HEALTH"),
      timerService_(timerService != nullptr ? timerService : TimerService::getInstance())
{
    if (timerService_->registerTimer(this, kTickPeriodMs) != 0) {
        CpuLog::getLog()->log(Log::Error, "HW", 0, "No tick timer for the health values");
    }
}

HealthNode::~HealthNode()
{
    stopTicks();
}

void HealthNode::stopTicks()
{
    // Returns once no tick can run any more; a second call is ignored.
    timerService_->unregisterTimer(this);
}

std::shared_ptr<PropertyMeasurement> HealthNode::addMeasurement(Measurement* measurement)
{
    auto property = std::make_shared<PropertyMeasurement>(measurement, &measurementLock_);
    addProperty(property);
    return property;
}

void HealthNode::showProperty(const std::shared_ptr<PropertyMeasurement>& property, bool shown)
{
    // The lookup is by name but the comparison is by pointer, so a different property of the same
    // name does not count as this one being present.
    const bool present = getPropertyPointer(property->getName()) == property;
    if (shown && !present) {
        addProperty(property);
    } else if (!shown && present) {
        removeProperty(property);
    }
}

void HealthNode::tick()
{
    // Collected first: a property's update takes its own lock, which comes
    // before the measurement lock, and no node lock is held meanwhile.
    std::vector<std::shared_ptr<Property>> changed;
    {
        LockGuard nodeGuard(getNodeLock());
        LockGuard guard(measurementLock_);
        for (auto& entry : properties_) {
            auto* shown = dynamic_cast<PropertyMeasurement*>(entry.second.get());
            // A property that is not a PropertyMeasurement has no changed flag to ask, so it is
            // updated on every tick.
            if (shown == nullptr || shown->getMeasurement()->getChangedFlag()) {
                changed.push_back(entry.second);
            }
        }
    }
    for (const std::shared_ptr<Property>& property : changed) {
        property->requestUpdate();
    }
}

uint8_t HealthNode::severityOf(const Measurement& measurement)
{
    return measurement.isErrorActive() ? 2 : (measurement.isWarningActive() ? 1 : 0);
}

void HealthNode::setState(ZarnStatusMeasurement& state, uint8_t severity)
{
    // The severity is read as two bits: 1 sets only the warning flag, 2 only the error flag, 0
    // neither.
    state.setValue(severity, (severity & 1) != 0, (severity & 2) != 0);
}

Measurement* HealthNode::makeAnalogMeasurements(AnalogMeasurementAccessInterface* access,
                                                const AnalogLimits* rows, unsigned int count,
                                                std::unique_ptr<ZarnAnalogMeasurement>* out,
                                                unsigned int& counter)
{
    Measurement* last = nullptr;
    for (unsigned int index = 0; index < count; ++index) {
        const AnalogLimits& l = rows[index];
        // The counter belongs to the caller and runs on across tables: starting at 5, three rows
        // get indexes 5, 6 and 7 and leave it at 8.
        out[index] = std::make_unique<ZarnAnalogMeasurement>(
            l.type, access, counter++, l.nominal, l.warningLow, l.warningHigh, l.errorLow,
            l.errorHigh, 0.0f, nullptr);
        if (last != nullptr) {
            last->appendNewMeasurement(out[index].get());
        }
        last = out[index].get();
    }
    // Null when the table has no rows.
    return last;
}
