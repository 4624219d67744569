#pragma once

#include "health/AnalogMeasurementAccessInterface.h"
#include "health/HealthNode.h"
#include "health/ZarnAnalogMeasurement.h"
#include "health/ZarnStatusMeasurement.h"

// /SYS/CECU/HEALTH, the controller module: its SoC temperature (with 2
// degrees of hysteresis), its state and the overall state, which are the
// same. Without the poller a tick does nothing.
class ZarnCecuHealthNode : public HealthNode, public AnalogMeasurementAccessInterface
{
public:
    static constexpr const char* kGroupName = "CECU";

    explicit ZarnCecuHealthNode(TimerService* timerService = nullptr);
    ~ZarnCecuHealthNode() override;

    void tick() override;
    // The current value of Temperature0.
    virtual float getTemperature();
    float getMeasurement(unsigned int index) override;
    unsigned int getMeasurementCount() override { return measurementCount_; }
    const char* getMeasurementGroupName() override { return kGroupName; }

private:
    unsigned int measurementCount_ = 0;
    ZarnAnalogMeasurement temperature_;
    ZarnStatusMeasurement temperatureState_;
    ZarnStatusMeasurement overallState_;
};
