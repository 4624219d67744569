#pragma once

#include "health/Measurement.h"

class AnalogMeasurementAccessInterface;

// A measured value judged against a warning band and an error band with
// hysteresis. It keeps its all-time extremes and logs every transition
// between normal, warning and error (an error clears the warning). One
// alert countdown serves both bands; it is reloaded only by a transition.
class AnalogMeasurement : public Measurement
{
public:
    // Room of a transition message, terminator included.
    static constexpr unsigned int kLogMessageSize = 40;

    AnalogMeasurement(MeasurementType_t type, AnalogMeasurementAccessInterface* access,
                      unsigned int measurementIndex, float nominal, float warningLow,
                      float warningHigh, float errorLow, float errorHigh, float hysteresis);
    ~AnalogMeasurement() override;

    // Reads the value (with an access interface), follows the extremes and
    // checks the limits.
    void handler() override;
    // "12.03 V;11.50;12.60;11.00;13.00;11.98;12.10".
    unsigned int printMeasurementProperty(char* buffer, unsigned int size) const override;
    // The type word, the group id and, for a voltage, "_<volts>V<tenths>".
    void printMeasurementPropertyName(char* buffer, unsigned int size) const override;
    bool needsInvalidate() override;

    float getCurrentValue() const { return currentValue_; }
    float getNominalValue() const { return nominal_; }
    unsigned int getMeasurementIndex() const { return measurementIndex_; }
    float getAllTimeLow() const { return allTimeLow_; }
    float getAllTimeHigh() const { return allTimeHigh_; }
    void setErrorHigh(float value) { errorHigh_ = value; }
    void setErrorLow(float value) { errorLow_ = value; }
    void setWarningHigh(float value) { warningHigh_ = value; }
    void setWarningLow(float value) { warningLow_ = value; }
    // Evaluations a condition must hold before its transition takes effect.
    void setAlertTimeout(uint8_t timeout);

    // The transition message of the current state, cut to 39 characters.
    void formatLogMessage(char* buffer, unsigned int size) const;

protected:
    void handleErrors();
    void sendLog();

    float nominal_;
    float warningLow_;
    float warningHigh_;
    float errorLow_;
    float errorHigh_;
    float allTimeLow_;
    float allTimeHigh_;
    float hysteresis_;
    float currentValue_ = 0.0f;
    AnalogMeasurementAccessInterface* access_;
    unsigned int measurementIndex_;
    uint8_t alertTimeout_ = 0;
    uint8_t alertCountdown_ = 0;
};
