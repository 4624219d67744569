/*
 * Presents a measurement as a read-only text property whose value is printed afresh at each read,
 * while the name is taken once, during construction. The base class's stored text stays empty,
 * since reads go straight to the measurement.
 */
#include "health/PropertyMeasurement.h"

#include "health/Measurement.h"
#include "runtime/LockGuard.h"
#include "runtime/Mutex.h"

#include <string>

PropertyMeasurement::PropertyMeasurement(Measurement* measurement, Mutex* measurementLock)
    : PropertyText(nameOf(measurement).c_str(), "", kValueLength),
      measurement_(measurement),
      measurementLock_(measurementLock)
{
    setReadOnly(true);
    setManual(kManual);
}

PropertyMeasurement::~PropertyMeasurement() = default;

// Static because it runs while the base class is being initialised, before this object's members
// exist. A null measurement gives an empty name.
std::string PropertyMeasurement::nameOf(const Measurement* measurement)
{
    char name[Measurement::kNameSize] = {};
    if (measurement != nullptr) {
        measurement->printMeasurementPropertyName(name, sizeof name);
    }
    return name;
}

Bx3ErrorCodes_t PropertyMeasurement::getValue(char* buffer, unsigned int length)
{
    if (buffer == nullptr || length == 0) {
        return BX3_INTERNAL_ERROR;
    }
    if (measurementLock_ == nullptr) {
        measurement_->printMeasurementProperty(buffer, length);
        return BX3_OK;
    }
    LockGuard guard(measurementLock_);
    measurement_->printMeasurementProperty(buffer, length);
    return BX3_OK;
}

Bx3ErrorCodes_t PropertyMeasurement::setValue(const char*)
{
    return BX3_ACCESS_DENIED;
}
