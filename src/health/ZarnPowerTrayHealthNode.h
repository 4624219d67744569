#pragma once

#include "health/AnalogMeasurementAccessInterface.h"
#include "health/HealthNode.h"
#include "health/ZarnAnalogMeasurement.h"
#include "health/ZarnStatusMeasurement.h"

#include <memory>

// /SYS/POWERCOMBINER/POWERDRAWER<n>/HEALTH, one power tray: its supply's
// temperature, fan and output currents, the DC-OK and power-good signals,
// the drawer's state and the overall state. A drawer with a 48 V output
// also shows its second current and signals. Tray 2 while the second
// drawer is not supervised only says so. Without the poller a tick does
// nothing.
class ZarnPowerTrayHealthNode : public HealthNode, public AnalogMeasurementAccessInterface
{
public:
    ZarnPowerTrayHealthNode(bool trayOne, TimerService* timerService = nullptr);
    ~ZarnPowerTrayHealthNode() override;

    void tick() override;
    float getMeasurement(unsigned int index) override;
    unsigned int getMeasurementCount() override { return measurementCount_; }
    const char* getMeasurementGroupName() override { return trayOne_ ? "PT1" : "PT2"; }

private:
    enum Index : unsigned int { temperature, fanSpeed, current12V, current48V, analogCount };

    // true: "true" without flags; false: "false" with the error flag.
    static void setSignal(ZarnStatusMeasurement& signal, bool value);
    void evaluate(bool has48V, uint8_t drawerState);

    bool trayOne_;
    unsigned int measurementCount_ = 0;
    std::unique_ptr<ZarnAnalogMeasurement> analog_[analogCount];
    ZarnStatusMeasurement enabled_;
    ZarnStatusMeasurement dcOk0_;
    ZarnStatusMeasurement dcOk1_;
    ZarnStatusMeasurement powerGood0_;
    ZarnStatusMeasurement powerGood1_;
    ZarnStatusMeasurement temperatureState_;
    ZarnStatusMeasurement currentState_;
    ZarnStatusMeasurement fanState_;
    ZarnStatusMeasurement powerDrawerState_;
    ZarnStatusMeasurement overallState_;
    // Shown only while the drawer has a 48 V output.
    std::shared_ptr<PropertyMeasurement> current48VProperty_;
    std::shared_ptr<PropertyMeasurement> dcOk1Property_;
    std::shared_ptr<PropertyMeasurement> powerGood1Property_;
};
