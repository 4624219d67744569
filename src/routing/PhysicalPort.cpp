/*
 * Keeps the state of one physical port that routing consults. The PhyIO address is computed once
 * in the constructor, while the identifier and the default name are made there and again when the
 * first crosspoint is set. The mute and lock setters only store a flag per role and switch
 * nothing.
 */
#include "routing/PhysicalPort.h"

#include "routing/PhysicalCrosspoint.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

PhysicalPort::PhysicalPort(PortType type, uint16_t mainPort, uint16_t subPort)
    : Port(type, mainPort),
      subPort_(subPort),
      phyIo_(toPhyIO(type, mainPort, subPort)),
      bitmap_{"0"},
      name_()
{
    generateName();
}

// Input 3 with sub-port 1 gives 0x0800 | 0x0003 | 0x1000 = 0x1803. Main ports above 2047 and
// sub-ports above 15 lose their upper bits.
uint16_t PhysicalPort::toPhyIO(PortType type, uint16_t mainPort, uint16_t subPort)
{
    const unsigned input = type == PORT_INPUT ? kInputBit : 0u;
    return static_cast<uint16_t>(input | (mainPort & kMainPortMask) |
                                 (static_cast<unsigned>(subPort) << kSubPortShift));
}

void PhysicalPort::setPhysicalCrosspoint(PhysicalCrosspoint* crosspoint)
{
    // Must be read before the assignment. The first crosspoint replaces even a name given by
    // setName; a later one leaves the name alone.
    const bool first = crosspoint_ == nullptr;
    crosspoint_ = crosspoint;
    if (first) {
        generatePortId();
        generateName();
    }
}

Layer* PhysicalPort::getLayer() const
{
    return crosspoint_ != nullptr ? crosspoint_->getLayer() : nullptr;
}

void PhysicalPort::generateName()
{
    const char* prefix = "Output ";
    if (getPortType() == PORT_INPUT) {
        prefix = "Input ";
    } else if (getPortType() == PORT_VCP) {
        prefix = "Virtual ";
    }
    // Adding 1 skips the type letter, so "I3" becomes "Input 3"; the identifier must therefore be
    // made before the name.
    std::snprintf(name_, sizeof name_, "%s%s", prefix, getPortId() + 1);
}

bool PhysicalPort::addLogicalPort(LogicalPort* port)
{
    if (std::find(logicalPorts_.begin(), logicalPorts_.end(), port) != logicalPorts_.end()) {
        return false;
    }
    logicalPorts_.push_back(port);
    return true;
}

bool PhysicalPort::removeLogicalPort(LogicalPort* port)
{
    auto found = std::find(logicalPorts_.begin(), logicalPorts_.end(), port);
    if (found == logicalPorts_.end()) {
        return false;
    }
    logicalPorts_.erase(found);
    return true;
}

// A role other than ROLE_SOURCE selects the destination flag, here and in the three methods that
// follow.
bool PhysicalPort::isMuted(Role role) const
{
    return role == ROLE_SOURCE ? mutedAsSource_.load() : mutedAsDestination_.load();
}

void PhysicalPort::setMuted(bool muted, Role role)
{
    (role == ROLE_SOURCE ? mutedAsSource_ : mutedAsDestination_).store(muted);
}

bool PhysicalPort::isLocked(Role role) const
{
    return role == ROLE_SOURCE ? lockedAsSource_.load() : lockedAsDestination_.load();
}

void PhysicalPort::setLocked(bool locked, Role role)
{
    (role == ROLE_SOURCE ? lockedAsSource_ : lockedAsDestination_).store(locked);
}

void PhysicalPort::setName(const char* name)
{
    // Null gives an empty name, and the fixed format keeps a percent sign in a name literal.
    std::snprintf(name_, sizeof name_, "%s", name != nullptr ? name : "");
}

void PhysicalPort::setBitmap(const char* bitmap)
{
    if (bitmap != nullptr && std::strlen(bitmap) < sizeof bitmap_) {
        std::memcpy(bitmap_, bitmap, std::strlen(bitmap) + 1);
    }
}

// The layer takes no part: input 3 of two layers compares equal when the sub-ports match.
bool PhysicalPort::operator==(const PhysicalPort& other) const
{
    return getMainPort() == other.getMainPort() && subPort_ == other.subPort_ &&
           getPortType() == other.getPortType();
}
