#pragma once

#include <map>
#include <mutex>
#include <string>

namespace sim {

// What goes wrong at one place of the chassis. Targets are named like the log:
// "i2c-2:50" (a chip), "smi:1C" (an SMI device), "switch:02:atu" (a unit of a
// switch model), "gpio:<bank>", or a node path
// such as "/dev/spidev3.0" or "/dev/i2c-2" (the whole bus).
enum class FaultKind {
    none,
    nack,     // the chip does not acknowledge (I2C code 1)
    timeout,  // the transfer times out (I2C code 2, ETIMEDOUT)
    missing,  // no chip or node at all
    error,    // any other failure (EIO)
    // Switch models ("switch:02:vtu"): a unit that reads busy, an operation
    // that never finishes. Elsewhere they fail an access like error.
    busy,
    stuck,
};

class Faults
{
public:
    // count < 0: until cleared; otherwise for that many accesses.
    void set(const std::string& target, FaultKind kind, int count = -1);
    void clear(const std::string& target);
    void clearAll();
    // The fault for one access at the target (counted down), or none.
    FaultKind take(const std::string& target);
    // The fault without counting an access.
    FaultKind peek(const std::string& target) const;

    static bool parse(const std::string& name, FaultKind* kind);
    static const char* name(FaultKind kind);

private:
    struct Entry
    {
        FaultKind kind;
        int remaining;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace sim
