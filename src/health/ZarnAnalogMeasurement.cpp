/*
 * Gives an analog measurement an optional fixed property name. Only the pointer to that name is
 * kept, so the text must live as long as the measurement.
 */
#include "health/ZarnAnalogMeasurement.h"

#include <cstdio>

ZarnAnalogMeasurement::ZarnAnalogMeasurement(MeasurementType_t type,
                                             AnalogMeasurementAccessInterface* access,
                                             unsigned int measurementIndex, float nominal,
                                             float warningLow, float warningHigh, float errorLow,
                                             float errorHigh, float hysteresis,
                                             const char* fixedName)
    : AnalogMeasurement(type, access, measurementIndex, nominal, warningLow, warningHigh, errorLow,
                        errorHigh, hysteresis),
      fixedName_(fixedName)
{}

ZarnAnalogMeasurement::~ZarnAnalogMeasurement() = default;

void ZarnAnalogMeasurement::printMeasurementPropertyName(char* buffer, unsigned int size) const
{
    // Without a fixed name the base class generates one. A fixed name is cut to size - 1
    // characters and terminated; a null or empty buffer is left untouched.
    if (fixedName_ == nullptr) {
        AnalogMeasurement::printMeasurementPropertyName(buffer, size);
    } else if (buffer != nullptr && size > 0) {
        std::snprintf(buffer, size, "%s", fixedName_);
    }
}
