#pragma once

#include "sim/DeviceNode.h"
#include "sim/SimI2cBus.h"

namespace sim {

// The i2c-dev interface of a simulated bus ("/dev/i2c-2"), so that code which
// opens the node itself (a LinuxI2cBus) reaches the same chip models.
// The adapter offers plain I2C, NOSTART and protocol mangling.
class I2cDevNode : public DeviceNode
{
public:
    explicit I2cDevNode(SimI2cBus& bus) : bus_(bus) {}

    int ioctlValue(unsigned long request, unsigned long value) override;
    int ioctlPointer(unsigned long request, void* argument) override;
    bool logsIoctls() const override { return false; }

private:
    SimI2cBus& bus_;
};

}  // namespace sim
