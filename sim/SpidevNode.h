#pragma once

#include "sim/DeviceNode.h"
#include "sim/SimSpiBus.h"

#include <cstdint>

namespace sim {

// The spidev interface of a simulated SPI node ("/dev/spidev3.0"): the mode,
// word size and clock requests, and SPI_IOC_MESSAGE handed to the node's model.
class SpidevNode : public DeviceNode
{
public:
    explicit SpidevNode(SimSpiBus& bus) : bus_(bus) {}

    int ioctlPointer(unsigned long request, void* argument) override;
    bool logsIoctls() const override { return false; }

private:
    SimSpiBus& bus_;
    uint8_t mode_ = 0;
    uint8_t bits_ = 8;
    uint32_t speed_ = 0;
};

}  // namespace sim
