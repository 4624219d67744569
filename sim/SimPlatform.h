#pragma once

#include "runtime/hw/Platform.h"
#include "sim/SimChassis.h"

#include <string>

namespace sim {

// The platform of a simulated run: the buses of the chassis by node path, and
// its device-file door. A node the chassis does not have yields a closed bus
// (open result -1, every transfer failing), like a node missing on the device.
class SimPlatform : public bxr::Platform
{
public:
    explicit SimPlatform(SimChassis& chassis) : chassis_(chassis) {}

    I2cBus* i2cBus(const std::string& path, int* openResult = nullptr) override;
    SpiBus* spiBus(const std::string& path, int* openResult = nullptr) override;
    SmiInterface* smiBus(const std::string& path, int* openResult = nullptr) override;
    bxr::DeviceIo& deviceIo() override { return chassis_.deviceIo(); }

    SimChassis& chassis() { return chassis_; }

private:
    template <typename Bus>
    Bus* hand(Bus* found, Bus& (SimChassis::*add)(const std::string&), const std::string& path,
              int* openResult);

    SimChassis& chassis_;
};

}  // namespace sim
