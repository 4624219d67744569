/*
 * Prints a true/false status with its optional references and tells when the status has changed.
 * The value comes from an outside byte if one was given, otherwise from the measurement's own
 * flag, and getValue makes that choice for both the printing and the change check.
 */
#include "health/StatusMeasurement.h"

#include <cstdio>

namespace {
const char* text(bool value)
{
    return value ? "true" : "false";
}
}  // namespace

StatusMeasurement::StatusMeasurement(const unsigned char* value, const char* name,
                                     bool hasFirstReference, bool firstReference,
                                     bool hasSecondReference, bool secondReference)
    : Measurement(Status),
      external_(value),
      name_(name != nullptr ? name : ""),
      hasFirstReference_(hasFirstReference),
      firstReference_(firstReference),
      hasSecondReference_(hasSecondReference),
      secondReference_(secondReference)
{}

StatusMeasurement::~StatusMeasurement() = default;

bool StatusMeasurement::getValue() const
{
    return external_ != nullptr ? *external_ != 0 : own_;
}

unsigned int StatusMeasurement::printMeasurementProperty(char* buffer, unsigned int size) const
{
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    // An absent reference keeps its brackets: false with a first reference of true and no second
    // prints "false [true][]".
    const int written = std::snprintf(buffer, size, "%s [%s][%s]", text(getValue()),
                                      hasFirstReference_ ? text(firstReference_) : "",
                                      hasSecondReference_ ? text(secondReference_) : "");
    return printedLength(written, size);
}

void StatusMeasurement::printMeasurementPropertyName(char* buffer, unsigned int size) const
{
    if (buffer != nullptr && size > 0) {
        std::snprintf(buffer, size, "Status%u_%s", static_cast<unsigned int>(getGroupId()), name_);
    }
}

bool StatusMeasurement::needsInvalidate()
{
    const bool value = getValue();
    // Compares with the last reported value, which starts as false, so a status that is true at
    // the first call counts as a change. A change that is undone between two calls goes unnoticed.
    if (value == lastReported_) {
        return false;
    }
    lastReported_ = value;
    return true;
}
