#pragma once

#include <string>
#include <vector>

namespace sim {

// The health node of an I/O board's firmware ("/SYS/HEALTH"), which the
// controller mirrors under /HEALTH/<board>: one text per sensor as the
// controller's own health nodes write theirs, "<reading> <unit>;<warning
// low>;<warning high>;<error low>;<error high>;<minimum>;<maximum>" (each
// number "%2.2f"), then TemperatureState over the temperature, VoltageState
// over the rails and OverallHealthState, the worse of the two: "OK",
// "Warning" or "Error". A reading outside its error band is an error, one
// outside its warning band a warning; a limit itself is inside.
//
// Not thread-safe: the board guards it with its tree.
class BoardHealth
{
public:
    struct Value
    {
        std::string name;
        std::string text;
    };

    // The sensors of a board at rest: every reading inside its band.
    BoardHealth();

    // Every property of the node, in the order the node lists them.
    std::vector<Value> values() const;
    // A new reading of the sensor; false for a name it does not have or a
    // reading that is no finite number.
    bool setReading(const std::string& name, double reading);

private:
    enum class Kind { Temperature, Voltage };
    struct Sensor
    {
        std::string name;
        Kind kind;
        double reading;
        double warningLow;
        double warningHigh;
        double errorLow;
        double errorHigh;
        double minimum;
        double maximum;
    };

    static std::string textOf(const Sensor& sensor);
    // 0 OK, 1 Warning, 2 Error.
    static int severityOf(const Sensor& sensor);
    int worstOf(Kind kind) const;

    std::vector<Sensor> sensors_;
};

}  // namespace sim
