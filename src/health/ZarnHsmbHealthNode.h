#pragma once

#include "health/AnalogMeasurementAccessInterface.h"
#include "health/HealthNode.h"
#include "health/ZarnAnalogMeasurement.h"
#include "health/ZarnStatusMeasurement.h"

#include <memory>

class ZarnCrosspoint;

// /SYS/HSMB/HEALTH, the motherboard: six rails (a seventh, 48 V, while a
// drawer feeds one), the two crosspoint chips' temperatures, three fans,
// whether every board sits in a slot of its kind, the state of each group
// and the overall state. Readings come from the poller (ZarnHealthStatus)
// and the crosspoint driver; without the poller a tick does nothing.
class ZarnHsmbHealthNode : public HealthNode, public AnalogMeasurementAccessInterface
{
public:
    static constexpr const char* kGroupName = "HSMB";
    // Differences of the two supplies' 48 V currents above this are uneven.
    static constexpr float kCurrentShareLimit = 2.0f;

    // The crosspoint is not owned (null: no chips, temperatures read 0).
    explicit ZarnHsmbHealthNode(ZarnCrosspoint* crosspoint, TimerService* timerService = nullptr);
    ~ZarnHsmbHealthNode() override;

    void tick() override;
    float getMeasurement(unsigned int index) override;
    unsigned int getMeasurementCount() override { return measurementCount_; }
    const char* getMeasurementGroupName() override { return kGroupName; }

private:
    enum Index : unsigned int {
        v1V05,
        v1V2,
        v1V5,
        v3V3,
        v5V,
        v12V,
        v48V,
        xp0,
        xp1,
        xp1Stored,
        fan1,
        fan2,
        fan3,
        analogCount
    };

    ZarnAnalogMeasurement& analog(unsigned int index) { return *analog_[index]; }
    float readChipTemperature(unsigned int index, unsigned char chip);
    void checkChip(unsigned char chip, float value);
    // 2 when a measurement of the range has its error active, 1 a warning, else 0.
    uint8_t groupState(unsigned int first, unsigned int last) const;

    ZarnCrosspoint* crosspoint_;
    unsigned int measurementCount_ = 0;
    std::unique_ptr<ZarnAnalogMeasurement> analog_[analogCount];
    ZarnStatusMeasurement unevenCurrentShare_;
    ZarnStatusMeasurement boardsInRightSlot_;
    ZarnStatusMeasurement temperatureState_;
    ZarnStatusMeasurement voltageState_;
    ZarnStatusMeasurement fanState_;
    ZarnStatusMeasurement overallState_;
    std::shared_ptr<PropertyMeasurement> voltage48VProperty_;
    std::shared_ptr<PropertyMeasurement> unevenCurrentShareProperty_;
};
