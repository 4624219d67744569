/*
 * Presents one room port as a tree node: the constructor copies the port's identity, init() has
 * the builder held by RoomConfig fill the node, and the destructor reports the removal to that
 * builder.
 */
#include "routing/LogicalPortNode.h"

#include "objecttree/Property.h"
#include "routing/LogicalPort.h"
#include "routing/PhysicalPort.h"
#include "routing/RoomConfig.h"
#include "routing/RoomPortsBuilderInterface.h"

LogicalPortNode* RoomPortsBuilderInterface::createLogicalPortNode(const char* name,
                                                                  LogicalPort* port,
                                                                  RoomConfig* config)
{
    return new LogicalPortNode(name, port, config);
}

// The numbers are read once, at construction; physicalNumber_ is 0 when the port is unbound at
// that moment.
LogicalPortNode::LogicalPortNode(const char* name, LogicalPort* port, RoomConfig* config)
    : Bx3Node(name),
      port_(port),
      type_(port->getPortType()),
      number_(port->getMainPort()),
      physicalNumber_(port->getRepresentedPhysicalPort() != nullptr
                          ? port->getRepresentedPhysicalPort()->getMainPort()
                          : 0),
      config_(config)
{}

LogicalPortNode::~LogicalPortNode()
{
    // Fetched anew rather than kept from init(), as there may be no builder by now.
    RoomPortsBuilderInterface* builder = RoomConfig::getRoomPortsBuilder();
    if (builder != nullptr) {
        builder->handleLogicalPortNodeRemoval(this);
    }
}

void LogicalPortNode::init()
{
    RoomPortsBuilderInterface* builder = RoomConfig::getRoomPortsBuilder();
    if (builder == nullptr) {
        return;
    }
    builder->generateChildNodes(this);
    builder->generateProperties(this);
    // Virtual control ports get child nodes and properties but no methods.
    if (type_ != PORT_VCP) {
        builder->generateMethods(this);
    }
}

void LogicalPortNode::requestUidPropertyUpdate(unsigned char index)
{
    // An index out of range or a slot still empty is silently ignored.
    if (index < kUidSlots && uidProperties_[index] != nullptr) {
        uidProperties_[index]->requestUpdate();
    }
}

void LogicalPortNode::addUidProperty(unsigned char index, const std::shared_ptr<Property>& property)
{
    if (index >= kUidSlots || property == nullptr) {
        return;
    }
    // The slot shares ownership for requestUidPropertyUpdate(); a later call with the same index
    // replaces it.
    uidProperties_[index] = property;
    addProperty(property);
}
