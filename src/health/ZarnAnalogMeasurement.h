#pragma once

#include "health/AnalogMeasurement.h"

// An analog measurement of the chassis's health nodes: it remembers whether
// its node's last reading succeeded and may carry a fixed property name.
class ZarnAnalogMeasurement : public AnalogMeasurement
{
public:
    // fixedName: a literal, or null for the generated name.
    ZarnAnalogMeasurement(MeasurementType_t type, AnalogMeasurementAccessInterface* access,
                          unsigned int measurementIndex, float nominal, float warningLow,
                          float warningHigh, float errorLow, float errorHigh, float hysteresis,
                          const char* fixedName);
    ~ZarnAnalogMeasurement() override;

    void setReadingSuccessful(bool successful) { readingSuccessful_ = successful; }
    bool isReadingSuccessful() const { return readingSuccessful_; }
    void printMeasurementPropertyName(char* buffer, unsigned int size) const override;

private:
    bool readingSuccessful_ = false;
    const char* fixedName_;
};
