#pragma once

#include <memory>

class Bx3Node;
class LogicalPort;
class RoomConfig;

// Makes the status node of one port of a room's XP layer node (I1, O3),
// which the layer node then holds. The product's builder follows the boards;
// without one the XP layer nodes have no port children.
class PortStatusNodeBuilderInterface
{
public:
    PortStatusNodeBuilderInterface() = default;
    virtual ~PortStatusNodeBuilderInterface() = default;
    PortStatusNodeBuilderInterface(const PortStatusNodeBuilderInterface&) = delete;
    PortStatusNodeBuilderInterface& operator=(const PortStatusNodeBuilderInterface&) = delete;

    virtual std::shared_ptr<Bx3Node> createPortStatusNode(const char* name, LogicalPort* port,
                                                          RoomConfig* config) = 0;
};
