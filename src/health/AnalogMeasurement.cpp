/*
 * Samples one analog value and judges it against a warning band and an error band. The handler
 * reads the value if an access interface is set, updates the extremes and then runs the error
 * check before the warning check, because the warning result depends on the error state. When a
 * state flips, one log entry goes out with the name and value. The print methods format the same
 * state into buffers owned by the caller.
 */
#include "health/AnalogMeasurement.h"

#include "health/AnalogMeasurementAccessInterface.h"
#include "health/HealthLog.h"
#include "runtime/Log.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Compared with the previous reading, so a slow drift in smaller steps does not count as a change.
constexpr double kChangeThreshold = 0.01;

// Appends to buffer within size, cut to the room left.
void append(char* buffer, unsigned int size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void append(char* buffer, unsigned int size, const char* format, ...)
{
    const size_t used = std::strlen(buffer);
    // Stops when no character fits before the terminator, which also keeps the unsigned
    // subtraction below from wrapping.
    if (used + 1 >= size) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + used, size - used, format, args);
    va_end(args);
}

// A speed or status as the log shows it: a count that never wraps (a
// stalled tachometer reads an infinite speed).
unsigned int asCount(float value)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0.0f)) {
        return 0;
    }
    // Must precede the cast, since converting a float beyond the unsigned range is undefined.
    if (value >= static_cast<float>(UINT_MAX)) {
        return UINT_MAX;
    }
    return static_cast<unsigned int>(value);
}

}  // namespace

// The extremes start reversed, low at the largest float and high at the most negative, so the
// first ordinary reading replaces both.
AnalogMeasurement::AnalogMeasurement(MeasurementType_t type,
                                     AnalogMeasurementAccessInterface* access,
                                     unsigned int measurementIndex, float nominal, float warningLow,
                                     float warningHigh, float errorLow, float errorHigh,
                                     float hysteresis)
    : Measurement(type),
      nominal_(nominal),
      warningLow_(warningLow),
      warningHigh_(warningHigh),
      errorLow_(errorLow),
      errorHigh_(errorHigh),
      allTimeLow_(FLT_MAX),
      allTimeHigh_(-FLT_MAX),
      hysteresis_(hysteresis),
      access_(access),
      measurementIndex_(measurementIndex)
{}

AnalogMeasurement::~AnalogMeasurement() = default;

bool AnalogMeasurement::needsInvalidate()
{
    return true;
}

void AnalogMeasurement::setAlertTimeout(uint8_t timeout)
{
    alertTimeout_ = timeout;
    // Restarts a countdown already in progress with the new length.
    alertCountdown_ = timeout;
}

void AnalogMeasurement::handler()
{
    // Without an interface the stored value stays as it is, but the limits are still checked.
    if (access_ != nullptr) {
        const float x = access_->getMeasurement(measurementIndex_);
        changed_ = std::fabs(static_cast<double>(x) - static_cast<double>(currentValue_)) >=
                   kChangeThreshold;
        currentValue_ = x;
    }
    if (currentValue_ < allTimeLow_) {
        allTimeLow_ = currentValue_;
    }
    if (currentValue_ > allTimeHigh_) {
        allTimeHigh_ = currentValue_;
    }
    handleErrors();
}

void AnalogMeasurement::handleErrors()
{
    const float v = currentValue_;
    const float h = hysteresis_;
    // Remembers the state before this evaluation, so the warning step can tell that an error has
    // just ended.
    const bool wasError = errorActive_;
    bool transition = false;

    // With error limits 11 and 13 and hysteresis 0.1, an error is raised at 13.1 or above or at
    // 10.9 or below, and clears only strictly between 11.1 and 12.9.
    if (errorActive_) {
        if (errorLow_ + h < v && v < errorHigh_ - h) {
            errorActive_ = false;
            alertCountdown_ = alertTimeout_;
            transition = true;
        }
    } else if (v >= errorHigh_ + h || v <= errorLow_ - h) {
        if (alertCountdown_ == 0) {
            errorActive_ = true;
            alertCountdown_ = alertTimeout_;
            transition = true;
        } else {
            --alertCountdown_;
        }
    }

    if (errorActive_) {
        warningActive_ = false;
    } else if (warningActive_) {
        if (warningLow_ + h < v && v < warningHigh_ - h) {
            warningActive_ = false;
            alertCountdown_ = alertTimeout_;
            transition = true;
        }
    } else {
        // A value that leaves the error band without coming clearly inside
        // the warning band falls back to a warning.
        const bool outside = v >= warningHigh_ + h || v <= warningLow_ - h ||
                             (wasError && (v >= warningHigh_ - h || v <= warningLow_ + h));
        if (outside) {
            // For a value outside the warning band only, a countdown of 2 is used up by two
            // evaluations and the third raises the warning; with 0 the first one does.
            if (alertCountdown_ == 0) {
                warningActive_ = true;
                alertCountdown_ = alertTimeout_;
                transition = true;
            } else {
                --alertCountdown_;
            }
        }
    }

    // Logged after both checks have settled, so an error that turns into a warning within one call
    // gives a single entry at warning level.
    if (transition) {
        sendLog();
    }
}

void AnalogMeasurement::formatLogMessage(char* buffer, unsigned int size) const
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    const unsigned int room = size < kLogMessageSize ? size : kLogMessageSize;
    buffer[0] = '\0';
    if (identifier_ != nullptr) {
        append(buffer, room, "%s.", identifier_);
    }
    append(buffer, room, "%s%u", typeWord(type_), static_cast<unsigned int>(getGroupId()));
    if (type_ == Voltage) {
        // Adding half a tenth makes the truncation below round to tenths and carry into the volts:
        // 4.97 becomes 5.02 and prints as "_5V0".
        const float x = nominal_ + 0.05f;
        const long volts = static_cast<long>(x);
        const long tenths = static_cast<long>((x - static_cast<float>(volts)) * 10.0f);
        append(buffer, room, "_%ldV%ld", volts, tenths);
    }
    if (type_ == Voltage || type_ == Temperature || type_ == Current) {
        append(buffer, room, ",%2.2f", static_cast<double>(currentValue_));
    } else {
        append(buffer, room, ",%u", asCount(currentValue_));
    }
}

void AnalogMeasurement::sendLog()
{
    const Log::Level level =
        errorActive_ ? Log::Error : (warningActive_ ? Log::Warning : Log::Notice);
    const char* tag = access_ != nullptr ? access_->getMeasurementGroupName() : "HEALTH";
    char message[kLogMessageSize];
    formatLogMessage(message, sizeof message);
    // The text is passed as an argument, so a percent sign in it is not read as a format.
    HealthLog::get()->log(level, tag, getGroupId(), "%s", message);
}

unsigned int AnalogMeasurement::printMeasurementProperty(char* buffer, unsigned int size) const
{
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    const int written =
        std::snprintf(buffer, size, "%2.2f %s;%2.2f;%2.2f;%2.2f;%2.2f;%2.2f;%2.2f",
                      static_cast<double>(currentValue_), unit(type_),
                      static_cast<double>(warningLow_), static_cast<double>(warningHigh_),
                      static_cast<double>(errorLow_), static_cast<double>(errorHigh_),
                      static_cast<double>(allTimeLow_), static_cast<double>(allTimeHigh_));
    return printedLength(written, size);
}

void AnalogMeasurement::printMeasurementPropertyName(char* buffer, unsigned int size) const
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    buffer[0] = '\0';
    append(buffer, size, "%s%u", typeWord(type_), static_cast<unsigned int>(getGroupId()));
    if (type_ == Voltage) {
        const long volts = static_cast<long>(nominal_);
        // Single precision on purpose: 1.05 gives tenths 0.
        const float fraction = (nominal_ - static_cast<float>(volts)) * 10.0f;
        // Rounded because 3.3 in single precision leaves a fraction just under 3, which truncation
        // would turn into 2 instead of "_3V3".
        append(buffer, size, "_%ldV%ld", volts, static_cast<long>(std::round(fraction)));
    }
}
