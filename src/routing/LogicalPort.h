#pragma once

#include "routing/Port.h"

#include <cstdint>

class LogicalCrosspoint;
class PhysicalPort;

// A port as one room numbers it: owned by the room's logical crosspoint, it
// stands for one physical port once the crosspoint binds it.
class LogicalPort : public Port
{
public:
    LogicalPort(PortType type, uint16_t mainPort, LogicalCrosspoint* crosspoint);
    // Leaves the assignment list of the represented physical port, so that
    // the physical side never reaches a deleted room port.
    ~LogicalPort() override;

    void setRepresentedPhysicalPort(PhysicalPort* port) { physicalPort_ = port; }
    PhysicalPort* getRepresentedPhysicalPort() const { return physicalPort_; }
    LogicalCrosspoint* getLogicalCrosspoint() const { return crosspoint_; }

private:
    LogicalCrosspoint* crosspoint_;
    PhysicalPort* physicalPort_ = nullptr;
};
