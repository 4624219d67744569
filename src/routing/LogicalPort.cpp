/*
 * Constructs a room port unbound and, on destruction, takes a bound one off its physical port's
 * list.
 */
#include "routing/LogicalPort.h"

#include "routing/PhysicalPort.h"

LogicalPort::LogicalPort(PortType type, uint16_t mainPort, LogicalCrosspoint* crosspoint)
    : Port(type, mainPort), crosspoint_(crosspoint)
{}

LogicalPort::~LogicalPort()
{
    if (physicalPort_ != nullptr) {
        physicalPort_->removeLogicalPort(this);
    }
}
