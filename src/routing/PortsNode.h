#pragma once

#include "objecttree/ObjectMethod.h"
#include "routing/MultiLayerParentNode.h"
#include "routing/PortsLayerNode.h"

// /MEDIA/PORTS: the room's port nodes per layer and "factoryDefaults" over
// every layer.
class PortsNode : public MultiLayerParentNode<PortsLayerNode>
{
public:
    explicit PortsNode(RoomConfig* config);
    ~PortsNode() override;

    // Each layer's factoryDefaults in layer order; the first failure names
    // its layer in the result text.
    [[nodiscard]] Bx3ErrorCodes_t factoryDefaults(ArgumentList* arguments, char* result,
                                                  unsigned int size);

protected:
    void internalInit() override;

private:
    std::shared_ptr<ObjectMethod<PortsNode>> factoryDefaults_;
};
