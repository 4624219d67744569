/*
 * Hands out the chassis's buses by node path and logs each open. The three bus getters differ only
 * in the find and add functions they pass to hand().
 */
#include "sim/SimPlatform.h"

namespace sim {

template <typename Bus>
Bus* SimPlatform::hand(Bus* found, Bus& (SimChassis::*add)(const std::string&),
                       const std::string& path, int* openResult)
{
    Bus* bus = found;
    if (bus == nullptr) {
        bus = &(chassis_.*add)(path);
        // The new bus must be marked missing before isOpen() is asked below. The caller then gets
        // a usable pointer with open result -1, not null.
        chassis_.faults().set(path, FaultKind::missing);
    }
    // A node the chassis lacks, or one pulled by a fault, fails its open.
    const bool open = bus->isOpen();
    chassis_.log().append("open " + path + (open ? "" : " ERROR"));
    if (openResult != nullptr) {
        *openResult = open ? 0 : -1;
    }
    return bus;
}

I2cBus* SimPlatform::i2cBus(const std::string& path, int* openResult)
{
    return hand(chassis_.findI2cBus(path), &SimChassis::addI2cBus, path, openResult);
}

SpiBus* SimPlatform::spiBus(const std::string& path, int* openResult)
{
    return hand(chassis_.findSpiBus(path), &SimChassis::addSpiBus, path, openResult);
}

SmiInterface* SimPlatform::smiBus(const std::string& path, int* openResult)
{
    return hand(chassis_.findSmiBus(path), &SimChassis::addSmiBus, path, openResult);
}

}  // namespace sim
