#pragma once

#include "routing/Port.h"
#include "routing/PortStatus.h"
#include "routing/Role.h"

#include <atomic>
#include <cstdint>
#include <vector>

class Layer;
class LogicalPort;
class PhysicalCrosspoint;

// A switchable connector of one layer, owned by that layer's physical
// crosspoint. It holds what connections depend on: the mute and lock flags
// per role, the PhyIO address, the status, and the name the rooms show.
//
// The flags only store; what a mute or a lock does is the physical
// crosspoint's business. The protocol thread writes them under the
// crosspoint's mutex while the "TimerService" thread reads them for the
// status texts without it, so they are atomic.
class PhysicalPort : public Port
{
public:
    // Bits 0-10 main port, bit 11 input, bits 12-15 sub-port.
    static constexpr uint16_t kInputBit = 0x0800;
    static constexpr uint16_t kMainPortMask = 0x07FF;
    static constexpr unsigned kSubPortShift = 12;
    // One character and the terminator.
    static constexpr unsigned kBitmapSize = 2;
    // At most 31 characters and the terminator.
    static constexpr unsigned kNameSize = 32;

    PhysicalPort(PortType type, uint16_t mainPort, uint16_t subPort);
    ~PhysicalPort() override = default;

    // The PhyIO value of a port; flipping kInputBit gives the port of the
    // other direction with the same number.
    static uint16_t toPhyIO(PortType type, uint16_t mainPort, uint16_t subPort);

    // Set once by the crosspoint that creates the port; the identifier and
    // the name are made again, now that the layer is known.
    void setPhysicalCrosspoint(PhysicalCrosspoint* crosspoint);
    PhysicalCrosspoint* getPhysicalCrosspoint() const { return crosspoint_; }
    // None while no crosspoint is set.
    virtual Layer* getLayer() const;

    uint16_t toPhyIOPort() const { return phyIo_; }
    uint16_t getSubPort() const { return subPort_; }

    // The logical ports of every room that stand for this port, in the order
    // they were bound, each once. Not owned.
    bool addLogicalPort(LogicalPort* port);
    bool removeLogicalPort(LogicalPort* port);
    const std::vector<LogicalPort*>& getAssignedLogicalPorts() const { return logicalPorts_; }

    bool isMuted(Role role) const;
    void setMuted(bool muted, Role role);
    bool isLocked(Role role) const;
    void setLocked(bool locked, Role role);

    const char* getName() const { return name_; }
    // Longer names are cut at 31 characters.
    void setName(const char* name);
    const char* getBitmap() const { return bitmap_; }
    // Stores a text of at most one character; a longer one is ignored.
    void setBitmap(const char* bitmap);
    // "Input <n>" or "Output <n>": the name of a port nobody named.
    void generateName();

    PortStatus& getPortStatus() { return status_; }
    const PortStatus& getPortStatus() const { return status_; }

    // Same main port, sub-port and type.
    bool operator==(const PhysicalPort& other) const;
    bool operator!=(const PhysicalPort& other) const { return !(*this == other); }

private:
    std::vector<LogicalPort*> logicalPorts_;
    uint16_t subPort_;
    uint16_t phyIo_;
    char bitmap_[kBitmapSize];
    char name_[kNameSize];
    std::atomic<bool> mutedAsSource_{false};
    std::atomic<bool> mutedAsDestination_{false};
    std::atomic<bool> lockedAsSource_{false};
    std::atomic<bool> lockedAsDestination_{false};
    PortStatus status_;
    PhysicalCrosspoint* crosspoint_ = nullptr;
};
