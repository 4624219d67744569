#pragma once

#include "objecttree/Bx3Node.h"
#include "routing/PortType.h"
#include "routing/UidPropertyOwnerInterface.h"

#include <cstdint>
#include <memory>

class LogicalPort;
class Property;
class RoomConfig;

// /MEDIA/PORTS/<layer>/<port>: one port of the room, filled by the room's
// ports builder.
class LogicalPortNode : public Bx3Node, public UidPropertyOwnerInterface
{
public:
    static constexpr unsigned kUidSlots = 16;

    LogicalPortNode(const char* name, LogicalPort* port, RoomConfig* config);
    // Tells the builder.
    ~LogicalPortNode() override;

    // Children, properties and, unless the port is virtual, methods from the
    // builder.
    virtual void init();
    virtual void cleanup() {}
    void requestUidPropertyUpdate(unsigned char index) override;
    // Indexes beyond the slots are ignored.
    void addUidProperty(unsigned char index, const std::shared_ptr<Property>& property);

    LogicalPort* getLogicalPort() const { return port_; }
    PortType getPortType() const { return type_; }
    uint16_t getPortNumber() const { return number_; }
    uint16_t getPhysicalPortNumber() const { return physicalNumber_; }
    RoomConfig* getRoomConfig() const { return config_; }

private:
    LogicalPort* port_;
    PortType type_;
    uint16_t number_;
    uint16_t physicalNumber_;
    RoomConfig* config_;
    std::shared_ptr<Property> uidProperties_[kUidSlots];
};
