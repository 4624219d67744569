/*
 * Holds a status as an index into a table of texts, together with warning and error flags, and
 * prints the text or the status name into a caller's buffer. Setting a value reduces it to the
 * table's range first, so printing can index the table directly.
 */
#include "health/ZarnStatusMeasurement.h"

#include <cstdio>

const char* const ZarnStatusMeasurement::standardLevels[] = {"OK", "Warning", "Error"};
const char* const ZarnStatusMeasurement::custom1Levels[] = {"true", "false", "UNKNOWN"};
const char* const ZarnStatusMeasurement::custom2Levels[] = {"Operational", "No power", "Fail",
                                                            "Not present"};

// A level count of 0 becomes 1, which keeps the modulo in setValue() from dividing by zero. Name
// and table are kept as pointers and must outlive the measurement.
ZarnStatusMeasurement::ZarnStatusMeasurement(const char* name, uint8_t levelCount,
                                             const char* const* levels)
    : Measurement(Status),
      name_(name),
      levelCount_(levelCount > 0 ? levelCount : 1),
      levels_(levels)
{}

ZarnStatusMeasurement::~ZarnStatusMeasurement() = default;

void ZarnStatusMeasurement::setValue(uint8_t value)
{
    // With three levels, value 4 is stored as level 1.
    const uint8_t level = static_cast<uint8_t>(value % levelCount_);
    // Compared before level_ is overwritten. Setting the same level again clears changed_, and a
    // change of the flags alone does not set it.
    changed_ = level != level_;
    level_ = level;
}

void ZarnStatusMeasurement::setValue(uint8_t value, bool warning, bool error)
{
    setValue(value);
    warningActive_ = warning;
    errorActive_ = error;
}

unsigned int ZarnStatusMeasurement::printMeasurementProperty(char* buffer, unsigned int size) const
{
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    // snprintf returns the length of the untruncated text, which may exceed the buffer, so the
    // result passes through printedLength with the size.
    const int written = std::snprintf(buffer, size, "%s", levels_[level_]);
    return printedLength(written, size);
}

void ZarnStatusMeasurement::printMeasurementPropertyName(char* buffer, unsigned int size) const
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    if (name_ != nullptr) {
        std::snprintf(buffer, size, "%s", name_);
    } else {
        std::snprintf(buffer, size, "Status%u", static_cast<unsigned int>(getGroupId()));
    }
}
