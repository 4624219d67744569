#pragma once

#include "objecttree/PropertyText.h"

class Measurement;
class Mutex;

// The read-only text property of one measurement: its name is fixed at
// construction, its value is the measurement's text at every read. The
// measurement is evaluated on another thread; the node's measurement lock
// (taken after this property's lock, held by nothing else that takes
// another lock) keeps a read from seeing half an evaluation.
class PropertyMeasurement : public PropertyText
{
public:
    static constexpr unsigned int kValueLength = 100;
    static constexpr const char* kManual =
        "[<current value> <unit>;[<warning_low>;<warning_high>;<error_low>;<error_high>;"
        "[<minimum value>;<maxiumum value>]";

    // Both outlive the property (members of its node); the lock may be null.
    PropertyMeasurement(Measurement* measurement, Mutex* measurementLock);
    ~PropertyMeasurement() override;

    [[nodiscard]] Bx3ErrorCodes_t getValue(char* buffer, unsigned int length) override;
    // Access denied: measurements are never set.
    [[nodiscard]] Bx3ErrorCodes_t setValue(const char* text) override;
    Measurement* getMeasurement() const { return measurement_; }

private:
    static std::string nameOf(const Measurement* measurement);

    Measurement* measurement_;
    Mutex* measurementLock_;
};
