/*
 * Builds and drops the port nodes of one layer of a room, and resets that layer's ports. A refresh
 * empties the slots of one direction and refills them through the room's ports builder, with port
 * n in slot n - 1 and also as a child node; lookups read the same slots. The factory reset walks
 * the crosspoint's ports instead, so it does not depend on which nodes exist.
 */
#include "routing/PortsLayerNode.h"

#include "routing/Layer.h"
#include "routing/LogicalCrosspoint.h"
#include "routing/LogicalPortNode.h"
#include "routing/RoomConfig.h"
#include "routing/RoomPortsBuilderInterface.h"

#include <cstdio>

// The crosspoint must already have its layer, because the node takes the layer's name.
PortsLayerNode::PortsLayerNode(LogicalCrosspoint* crosspoint, RoomConfig* config)
    : Bx3Node(crosspoint->getLayer()->getName()),
      crosspoint_(crosspoint),
      config_(config),
      factoryDefaults_(std::make_shared<ObjectMethod<PortsLayerNode>>(
          "factoryDefaults", this, &PortsLayerNode::factoryDefaults, 0))
{
    factoryDefaults_->setManual("[] Set all ports on the layer to the default settings.");
}

PortsLayerNode::~PortsLayerNode() = default;

void PortsLayerNode::init()
{
    addMethod(factoryDefaults_);
}

void PortsLayerNode::cleanup()
{
    removePortNodes(inputs_);
    removePortNodes(outputs_);
}

void PortsLayerNode::removePortNodes(std::shared_ptr<LogicalPortNode>* entries)
{
    for (unsigned i = 0; i < kMaxPorts; ++i) {
        if (entries[i] != nullptr) {
            // The slot is reset only afterwards, as its pointer tells the parent which child to
            // remove.
            removeChildNode(entries[i]);
            entries[i].reset();
        }
    }
}

void PortsLayerNode::updatePortNodes(PortType type)
{
    if (type != PORT_INPUT && type != PORT_OUTPUT) {
        return;
    }
    std::shared_ptr<LogicalPortNode>* entries = type == PORT_INPUT ? inputs_ : outputs_;
    // This comes before the builder check, so without a builder the direction ends up with no
    // nodes.
    removePortNodes(entries);
    RoomPortsBuilderInterface* builder = RoomConfig::getRoomPortsBuilder();
    if (builder == nullptr) {
        return;
    }
    const unsigned count = crosspoint_->getNumberOfPorts(type);
    for (unsigned n = 1; n <= count && n <= kMaxPorts; ++n) {
        LogicalPort* port = crosspoint_->getLogicalPort(type, n);
        if (port == nullptr) {
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof(name), "%c%u", getPortTypeLetter(type), n);
        // The slot takes ownership of the raw pointer the builder returns; a null one leaves the
        // slot empty.
        entries[n - 1].reset(builder->createLogicalPortNode(name, port, config_));
        if (entries[n - 1] != nullptr) {
            addChildNode(entries[n - 1]);
            entries[n - 1]->init();
        }
    }
}

LogicalPortNode* PortsLayerNode::getLogicalPortNode(PortType type, unsigned short number) const
{
    // Zero must be refused before number - 1 is used as an index. The crosspoint's present count
    // also hides slots still filled beyond it.
    if (number == 0 || number > kMaxPorts || number > crosspoint_->getNumberOfPorts(type)) {
        return nullptr;
    }
    if (type == PORT_INPUT) {
        return inputs_[number - 1].get();
    }
    return type == PORT_OUTPUT ? outputs_[number - 1].get() : nullptr;
}

Bx3ErrorCodes_t PortsLayerNode::factoryDefaults(ArgumentList*, char* result, unsigned int size)
{
    RoomPortsBuilderInterface* builder = RoomConfig::getRoomPortsBuilder();
    if (result != nullptr && size > 0) {
        result[0] = '\0';
    }
    if (builder == nullptr) {
        return BX3_OK;
    }
    for (PortType type : {PORT_OUTPUT, PORT_INPUT}) {
        const unsigned count = crosspoint_->getNumberOfPorts(type);
        for (unsigned n = 1; n <= count; ++n) {
            LogicalPort* port = crosspoint_->getLogicalPort(type, n);
            if (port == nullptr) {
                continue;
            }
            const Bx3ErrorCodes_t code = builder->factoryReset(port->getRepresentedPhysicalPort());
            // Another code ends the run: ports already reset stay reset, and the later ones are
            // not touched.
            if (code != BX3_OK && code != BX3_NOT_EXISTS) {
                return code;
            }
        }
    }
    return BX3_OK;
}
