#pragma once

#include "routing/PortStatusNodeBuilderInterface.h"

// Makes the frame's port status nodes (ZarnPortStatusNode), each bound to
// the board that holds its port.
class ZarnPortStatusNodeBuilder : public PortStatusNodeBuilderInterface
{
public:
    std::shared_ptr<Bx3Node> createPortStatusNode(const char* name, LogicalPort* port,
                                                  RoomConfig* config) override;
};
