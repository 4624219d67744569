/*
 * Hands its port and builder down to each sub-mirror it makes, and asks the board manager for the
 * board type on each call.
 */
#include "boards/PortsSymlinkNodeZARN.h"

#include "boards/BoardManager.h"
#include "routing/Layer.h"
#include "routing/PhysicalPort.h"

std::shared_ptr<SymlinkNode> PortsSymlinkNodeZARN::createSubSymlinkNode(
    const char* name, const std::shared_ptr<Bx3Node>& target)
{
    return std::make_shared<PortsSymlinkNodeZARN>(getPhysicalPort(), name, getBuilder(), target);
}

std::string PortsSymlinkNodeZARN::getBoardType() const
{
    const PhysicalPort* port = getPhysicalPort();
    const Layer* layer = port->getLayer();
    // A port without a layer has no layer type to look up, so its board type is empty.
    if (layer == nullptr) {
        return std::string();
    }
    return BoardManager::getInstance()->getBoardTypeOfPort(port->getPortType(), port->getMainPort(),
                                                           layer->getLayerType());
}
