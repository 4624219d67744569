#pragma once

#include "health/Measurement.h"
#include "objecttree/Bx3Node.h"
#include "runtime/Mutex.h"
#include "runtime/TimerService.h"

#include <cstdint>
#include <memory>

class AnalogMeasurementAccessInterface;
class PropertyMeasurement;
class ZarnAnalogMeasurement;
class ZarnStatusMeasurement;

// A module's node "HEALTH": one read-only property per measurement,
// evaluated once a second on the "TimerService" thread by the module's own
// tick, which ends by pushing the changed values to subscribers and mirrors.
//
// The measurement lock guards every measurement's fields: the tick writes
// them, protocol requests, the "Health" thread and the fan control read
// their texts. It is taken after a property's lock and nothing else is
// locked while it is held, except what a reading calls (the crosspoint
// driver's lock).
class HealthNode : public Bx3Node, public TimerService::CallbackInterface
{
public:
    static constexpr unsigned int kTickPeriodMs = 1000;

    // Registers the tick with the service (the process's when null) for the
    // node's whole life: the derived node is complete before the service
    // runs (set-up, or a test's service that is never started).
    explicit HealthNode(TimerService* timerService = nullptr);
    ~HealthNode() override;

    // Shows the measurement (a member of the derived node) as a property at
    // the end of the list.
    std::shared_ptr<PropertyMeasurement> addMeasurement(Measurement* measurement);
    // Pushes the properties whose measurement changed in the last
    // evaluation.
    void tick() override;

    // 2 when the measurement's error is active, 1 its warning, else 0.
    static uint8_t severityOf(const Measurement& measurement);
    // A state set to a severity: the warning flag for 1, the error flag for 2.
    static void setState(ZarnStatusMeasurement& state, uint8_t severity);

    // One row of a node's table of analog measurements.
    struct AnalogLimits
    {
        Measurement::MeasurementType_t type;
        float nominal;
        float warningLow;
        float warningHigh;
        float errorLow;
        float errorHigh;
    };

protected:
    // Makes one measurement per row, without hysteresis or fixed name, its
    // index drawn from the counter, chained in row order; the last one.
    static Measurement* makeAnalogMeasurements(AnalogMeasurementAccessInterface* access,
                                               const AnalogLimits* rows, unsigned int count,
                                               std::unique_ptr<ZarnAnalogMeasurement>* out,
                                               unsigned int& counter);
    // Every derived node calls it first in its destructor: a tick must not
    // run on measurements that are already gone. Returns once none can.
    void stopTicks();
    Mutex& getMeasurementLock() { return measurementLock_; }
    // Shows or hides an optional measurement's property; only a change of
    // its presence touches the list.
    void showProperty(const std::shared_ptr<PropertyMeasurement>& property, bool shown);

private:
    TimerService* timerService_;
    Mutex measurementLock_{LockPlace::measurement};
};
