#pragma once

#include "routing/PortType.h"

#include <cstdint>

// What every port has: its kind, its number (counted from 1) and its
// identifier, the type letter followed by the number ("I3", "O12").
class Port
{
public:
    // At most 15 characters and the terminator.
    static constexpr unsigned kPortIdSize = 16;

    Port(PortType type, uint16_t mainPort);
    virtual ~Port() = default;
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    const char* getPortId() const { return portId_; }
    uint16_t getMainPort() const { return mainPort_; }
    PortType getPortType() const { return portType_; }

protected:
    void generatePortId();

private:
    PortType portType_;
    uint16_t mainPort_;
    char portId_[kPortIdSize];
};
