#pragma once

#include "routing/PortConfig.h"
#include "routing/PortType.h"

// The port configurator of a layer: it tells a destination's board the
// settings that its source needs. A layer hands it every switched connection
// before the hardware is switched.
class PortConfigInterface
{
public:
    PortConfigInterface() = default;
    virtual ~PortConfigInterface() = default;
    PortConfigInterface(const PortConfigInterface&) = delete;
    PortConfigInterface& operator=(const PortConfigInterface&) = delete;

    // The record of a port, only lent; none for a port without one.
    virtual PortConfig* getPortConfig(PortType type, unsigned short port) = 0;
    // Applies a source's record to a destination, or clears the destination
    // for no record. The record is only read.
    virtual void setPortConfig(PortType type, unsigned short port, PortConfig* sourceConfig) = 0;
};
