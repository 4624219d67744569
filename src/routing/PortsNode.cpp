/*
 * Offers one factory reset for the ports of all layers of a room. It calls the method of the same
 * name on each layer node in turn, and initialisation adds the method before it creates those
 * layer nodes.
 */
#include "routing/PortsNode.h"

#include <cstdio>

PortsNode::PortsNode(RoomConfig* config)
    : MultiLayerParentNode<PortsLayerNode>("PORTS", config),
      factoryDefaults_(std::make_shared<ObjectMethod<PortsNode>>("factoryDefaults", this,
                                                                 &PortsNode::factoryDefaults, 0))
{
    factoryDefaults_->setManual("[] Set all ports on all layers to the default settings.");
}

PortsNode::~PortsNode() = default;

void PortsNode::internalInit()
{
    addMethod(factoryDefaults_);
    initLayerChildNodes();
}

Bx3ErrorCodes_t PortsNode::factoryDefaults(ArgumentList*, char* result, unsigned int size)
{
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        PortsLayerNode* layer = getLayer(static_cast<LayerType_t>(t));
        // A layer type without a node is skipped and does not count as a failure.
        if (layer == nullptr) {
            continue;
        }
        char layerResult[Bx3Node::kEchoSize] = {};
        const Bx3ErrorCodes_t code =
            layer->callMethod("factoryDefaults", "", layerResult, sizeof(layerResult));
        if (code != BX3_OK) {
            // The layer's own text is dropped in favour of its name; layers after it are not
            // reset.
            std::snprintf(result, size, "FactoryDefaults failed for %s", layer->getName());
            return code;
        }
    }
    std::snprintf(result, size, "%s", "Ok");
    return BX3_OK;
}
