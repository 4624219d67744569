#pragma once

#include "routing/RoomPortsBuilderInterface.h"

// Port nodes with nothing of the boards in them: until the boards' builder
// comes, /MEDIA/PORTS lists the room's ports and every factory reset
// succeeds without touching anything.
class PlainPortsBuilder : public RoomPortsBuilderInterface
{
public:
    void generateChildNodes(LogicalPortNode*) override {}
    void generateProperties(LogicalPortNode*) override {}
    void generateMethods(LogicalPortNode*) override {}
    [[nodiscard]] Bx3ErrorCodes_t factoryReset(PhysicalPort*) override { return BX3_OK; }
};
