#pragma once

#include "health/Measurement.h"

// A two-valued status, its own or an outside byte's, with up to two
// reference values shown beside it: "true [false][]".
class StatusMeasurement : public Measurement
{
public:
    // value: an outside byte (non-zero is true) that outlives this, or null
    // for the measurement's own value; name: a literal.
    StatusMeasurement(const unsigned char* value, const char* name, bool hasFirstReference,
                      bool firstReference, bool hasSecondReference, bool secondReference);
    ~StatusMeasurement() override;

    void setValue(uint8_t value) { own_ = value != 0; }
    bool getValue() const;
    unsigned int printMeasurementProperty(char* buffer, unsigned int size) const override;
    // "Status<group id>_<name>".
    void printMeasurementPropertyName(char* buffer, unsigned int size) const override;
    // True once for every change of the value.
    bool needsInvalidate() override;

private:
    const unsigned char* external_;
    const char* name_;
    bool hasFirstReference_;
    bool firstReference_;
    bool hasSecondReference_;
    bool secondReference_;
    bool lastReported_ = false;
    bool own_ = false;
};
