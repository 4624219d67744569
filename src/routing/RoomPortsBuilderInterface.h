#pragma once

#include "runtime/Bx3ErrorCodes.h"

class LogicalPort;
class LogicalPortNode;
class PhysicalPort;
class RoomConfig;

// What a product gives the port nodes of /MEDIA/PORTS: their children,
// properties and methods, and the reset of a port to its factory settings.
// The one builder in use is held by RoomConfig.
class RoomPortsBuilderInterface
{
public:
    RoomPortsBuilderInterface() = default;
    virtual ~RoomPortsBuilderInterface() = default;
    RoomPortsBuilderInterface(const RoomPortsBuilderInterface&) = delete;
    RoomPortsBuilderInterface& operator=(const RoomPortsBuilderInterface&) = delete;

    // The caller owns the node; by default a plain LogicalPortNode.
    virtual LogicalPortNode* createLogicalPortNode(const char* name, LogicalPort* port,
                                                   RoomConfig* config);
    virtual void generateChildNodes(LogicalPortNode* node) = 0;
    virtual void generateProperties(LogicalPortNode* node) = 0;
    virtual void generateMethods(LogicalPortNode* node) = 0;
    [[nodiscard]] virtual Bx3ErrorCodes_t factoryReset(PhysicalPort* port) = 0;
    virtual void handleLogicalPortNodeRemoval(LogicalPortNode*) {}
};
