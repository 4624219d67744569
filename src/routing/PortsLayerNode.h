#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"
#include "routing/PortType.h"

#include <memory>

class LogicalCrosspoint;
class LogicalPortNode;
class RoomConfig;

// /MEDIA/PORTS/<layer>: one port node per input and output of the room,
// made by the room's ports builder, and "factoryDefaults" over them.
class PortsLayerNode : public Bx3Node
{
public:
    static constexpr unsigned kMaxPorts = 256;

    PortsLayerNode(LogicalCrosspoint* crosspoint, RoomConfig* config);
    ~PortsLayerNode() override;

    // Adds the method.
    virtual void init();
    // Removes every port node.
    virtual void cleanup();
    // Replaces the port nodes of the inputs or outputs; virtual ports get
    // none.
    void updatePortNodes(PortType type);
    LogicalPortNode* getLogicalPortNode(PortType type, unsigned short number) const;

    LogicalCrosspoint* getLogicalCrosspoint() const { return crosspoint_; }
    RoomConfig* getRoomConfig() const { return config_; }

    // The builder's reset of every output, then every input; a port that is
    // not there (2) does not stop it.
    [[nodiscard]] Bx3ErrorCodes_t factoryDefaults(ArgumentList* arguments, char* result,
                                                  unsigned int size);

private:
    void removePortNodes(std::shared_ptr<LogicalPortNode>* entries);

    LogicalCrosspoint* crosspoint_;
    RoomConfig* config_;
    std::shared_ptr<ObjectMethod<PortsLayerNode>> factoryDefaults_;
    std::shared_ptr<LogicalPortNode> inputs_[kMaxPorts];
    std::shared_ptr<LogicalPortNode> outputs_[kMaxPorts];
};
