/*
 * Holds what the kinds of measurement share: type words and units, empty default texts, and the
 * chain that numbers measurements of one type. Linking sets both directions, and getGroupId()
 * walks backwards, so an id is final only once everything before it is linked.
 */
#include "health/Measurement.h"

namespace {
const char* const kTypeWords[] = {"Voltage", "Temperature", "Current", "Status", "FanSpeed"};
const char* const kUnits[] = {"V", "C", "A", "", "RPM"};
constexpr unsigned int kTypeCount = sizeof(kTypeWords) / sizeof(kTypeWords[0]);
}  // namespace

const char* Measurement::typeWord(MeasurementType_t type)
{
    return type < kTypeCount ? kTypeWords[type] : "";
}

const char* Measurement::unit(MeasurementType_t type)
{
    return type < kTypeCount ? kUnits[type] : "";
}

Measurement::Measurement(MeasurementType_t type) : type_(type) {}

Measurement::~Measurement() = default;

void Measurement::handler() {}

unsigned int Measurement::printMeasurementProperty(char* buffer, unsigned int size) const
{
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    return 0;
}

void Measurement::printMeasurementPropertyName(char* buffer, unsigned int size) const
{
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
}

unsigned int Measurement::printedLength(int written, unsigned int size)
{
    if (written < 0 || size == 0) {
        return 0;
    }
    // snprintf reports the length it wanted, not what fitted: 70 characters for a buffer of 64
    // count as 63.
    return static_cast<unsigned int>(written) < size ? static_cast<unsigned int>(written)
                                                     : size - 1;
}

bool Measurement::needsInvalidate()
{
    return false;
}

uint8_t Measurement::getGroupId() const
{
    uint8_t count = 0;
    // In a chain of Voltage, Temperature, Voltage the last one gets 1, the other two 0.
    for (const Measurement* m = previous_; m != nullptr; m = m->previous_) {
        if (m->type_ == type_) {
            ++count;
        }
    }
    return count;
}

bool Measurement::appendNewMeasurement(Measurement* m)
{
    if (next_ != nullptr || m == nullptr) {
        return false;
    }
    next_ = m;
    m->previous_ = this;
    return true;
}
