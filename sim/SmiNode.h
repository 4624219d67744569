#pragma once

#include "sim/DeviceNode.h"
#include "sim/SimSmiBus.h"

namespace sim {

// The SMI character device of the simulated bus ("/dev/smi"): one register
// access per ioctl, the command word as LinuxSmiBus builds it, a read's
// register value returned as the ioctl's result.
class SmiNode : public DeviceNode
{
public:
    explicit SmiNode(SimSmiBus& bus) : bus_(bus) {}

    int ioctlPointer(unsigned long request, void* argument) override;
    bool logsIoctls() const override { return false; }

private:
    SimSmiBus& bus_;
};

}  // namespace sim
