/*
 * Keeps one board's temperature and voltage sensors and renders them as its list of health
 * properties. The constructor fills sensors_ with limits and resting values; setReading() then
 * replaces one reading and widens that sensor's extremes. values() works out texts and states
 * afresh on each call, so a state falls back to OK once the readings return to their bands, while
 * the minimum and maximum remain.
 */
#include "sim/BoardHealth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// The board's temperature sensor: the controller's fans ramp up inside the
// upper part of the warning band, so a board at rest keeps well below it.
constexpr double kTemperatureAtRest = 41.0;
constexpr double kTemperatureWarningHigh = 70.0;
constexpr double kTemperatureErrorHigh = 80.0;
// Each rail's bands around its nominal voltage.
constexpr double kWarningSpan = 0.05;
constexpr double kErrorSpan = 0.10;

struct Rail
{
    const char* name;
    double nominal;
    double reading;
};

// An input or output board's rails, named as its firmware names them.
const Rail kRails[] = {
    {"Voltage0_5V0", 5.0, 5.02}, {"Voltage1_5V0", 5.0, 4.98},  {"Voltage2_3V3", 3.3, 3.31},
    {"Voltage3_1V3", 1.3, 1.30}, {"Voltage4_1V0", 1.0, 1.01},  {"Voltage5_3V3", 3.3, 3.29},
    {"Voltage6_1V2", 1.2, 1.20}, {"Voltage7_1V1", 1.1, 1.10},  {"Voltage8_1V5", 1.5, 1.49},
    {"Voltage9_2V5", 2.5, 2.51}, {"Voltage10_3V3", 3.3, 3.30}, {"Voltage11_3V3", 3.3, 3.32},
};

// Indexed by what severityOf() returns, so the order is fixed.
const char* const kStates[] = {"OK", "Warning", "Error"};

// To the hundredths the texts show: a reading is judged by the limits as
// a reader of the text sees them.
double hundredths(double value)
{
    return std::round(value * 100.0) / 100.0;
}

}  // namespace

BoardHealth::BoardHealth()
{
    // Both low limits are 0.0, so a temperature below zero is an error at once, with no warning
    // before it.
    sensors_.push_back({"Temperature0", Kind::Temperature, kTemperatureAtRest, 0.0,
                        kTemperatureWarningHigh, 0.0, kTemperatureErrorHigh, kTemperatureAtRest,
                        kTemperatureAtRest});
    for (const Rail& rail : kRails) {
        // The limits are rounded like the readings, so a reading on a limit compares as equal to
        // it. For a nominal 1.2 V they come to 1.14 and 1.26 for the warning, 1.08 and 1.32 for
        // the error.
        sensors_.push_back({rail.name, Kind::Voltage, rail.reading,
                            hundredths(rail.nominal * (1.0 - kWarningSpan)),
                            hundredths(rail.nominal * (1.0 + kWarningSpan)),
                            hundredths(rail.nominal * (1.0 - kErrorSpan)),
                            hundredths(rail.nominal * (1.0 + kErrorSpan)), rail.reading,
                            rail.reading});
    }
}

std::string BoardHealth::textOf(const Sensor& sensor)
{
    char text[160];
    std::snprintf(text, sizeof text, "%2.2f %s;%2.2f;%2.2f;%2.2f;%2.2f;%2.2f;%2.2f", sensor.reading,
                  sensor.kind == Kind::Temperature ? "C" : "V", sensor.warningLow,
                  sensor.warningHigh, sensor.errorLow, sensor.errorHigh, sensor.minimum,
                  sensor.maximum);
    return text;
}

int BoardHealth::severityOf(const Sensor& sensor)
{
    // The error band encloses the warning band, so it has to be tested first. On a 5.0 V rail 5.25
    // gives 0, 5.26 and 5.50 give 1, and 5.51 gives 2.
    if (sensor.reading < sensor.errorLow || sensor.reading > sensor.errorHigh) {
        return 2;
    }
    if (sensor.reading < sensor.warningLow || sensor.reading > sensor.warningHigh) {
        return 1;
    }
    return 0;
}

int BoardHealth::worstOf(Kind kind) const
{
    int worst = 0;
    for (const Sensor& sensor : sensors_) {
        if (sensor.kind == kind) {
            worst = std::max(worst, severityOf(sensor));
        }
    }
    return worst;
}

std::vector<BoardHealth::Value> BoardHealth::values() const
{
    std::vector<Value> values;
    for (const Sensor& sensor : sensors_) {
        values.push_back({sensor.name, textOf(sensor)});
    }
    const int temperature = worstOf(Kind::Temperature);
    const int voltage = worstOf(Kind::Voltage);
    values.push_back({"TemperatureState", kStates[temperature]});
    values.push_back({"VoltageState", kStates[voltage]});
    values.push_back({"OverallHealthState", kStates[std::max(temperature, voltage)]});
    return values;
}

bool BoardHealth::setReading(const std::string& name, double reading)
{
    // A NaN compares false with every limit and would pass for OK, so it is turned away before
    // anything is stored.
    if (!std::isfinite(reading)) {
        return false;
    }
    // Rounded once here, so that text, extremes and severity agree: 5.254 becomes 5.25 and stays
    // within a 5.0 V rail's warning band.
    reading = hundredths(reading);
    for (Sensor& sensor : sensors_) {
        if (sensor.name == name) {
            sensor.reading = reading;
            sensor.minimum = std::min(sensor.minimum, reading);
            sensor.maximum = std::max(sensor.maximum, reading);
            return true;
        }
    }
    return false;
}

}  // namespace sim
