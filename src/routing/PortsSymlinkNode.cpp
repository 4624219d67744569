/*
 * Mirrors a board's nodes under a physical port and keeps the database in step with what is
 * changed through them. A property write or factory reset goes to the linked node first, and the
 * database follows only when the outcome counts as success. Entries are keyed by the port's PhyIO
 * value and layer, and properties also by board type and node path. A node without a port just
 * forwards.
 */
#include "routing/PortsSymlinkNode.h"

#include "routing/IoSettingsDatabaseModel.h"
#include "routing/Layer.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PhysicalPort.h"
#include "runtime/Log.h"

#include <cstring>

namespace {

constexpr const char* kTag = "CPU-XP";
constexpr const char* kMountElement = "MNT";

// Without a base the symlink is built with no linked node.
std::shared_ptr<Bx3Node> nodeBelow(const std::shared_ptr<Bx3Node>& base, const NodePath& path)
{
    return base != nullptr ? base->getNodePointer(path) : nullptr;
}

// LAYER_NONE stands in when the port is missing or has no layer yet, so the database key can still
// be formed.
uint8_t layerOf(const PhysicalPort* port)
{
    const Layer* layer = port != nullptr ? port->getLayer() : nullptr;
    return static_cast<uint8_t>(layer != nullptr ? layer->getLayerType() : LAYER_NONE);
}

}  // namespace

PortsSymlinkNode::PortsSymlinkNode(PhysicalPort* port, const char* name,
                                   RoomPortsBuilderInterface* builder,
                                   const std::shared_ptr<Bx3Node>& base, const NodePath& path)
    : PortsSymlinkNode(port, name, builder, nodeBelow(base, path))
{}

PortsSymlinkNode::PortsSymlinkNode(PhysicalPort* port, const char* name,
                                   RoomPortsBuilderInterface* builder,
                                   const std::shared_ptr<Bx3Node>& linked)
    : SymlinkNode(name, linked), port_(port), builder_(builder)
{}

std::string PortsSymlinkNode::getDatabaseNodePath()
{
    // Guards databaseNodePath_, which is rewritten below and handed out as a copy.
    std::lock_guard<std::mutex> guard(pathMutex_);
    const std::shared_ptr<Bx3Node> linked = getLinkedNode();
    // With the link gone, the path found last still answers.
    if (linked == nullptr) {
        return databaseNodePath_;
    }
    const NodePath path = linked->getPath();
    for (unsigned int i = 0; i < path.getElementCount(); ++i) {
        const char* element = path.getElement(i);
        if (element != nullptr && std::strcmp(element, kMountElement) == 0) {
            // With the elements A, MNT, B and C, i is 1 and the path is taken from element 2, so A
            // and MNT are left out. The search stops at the first MNT.
            databaseNodePath_ = std::string("/") + path.getPathFrom(i + 1).data();
            break;
        }
    }
    return databaseNodePath_;
}

Bx3ErrorCodes_t PortsSymlinkNode::setPropertyValue(const char* name, char* value, unsigned int len)
{
    // The board goes first, so a value it refuses is not stored.
    const Bx3ErrorCodes_t code = SymlinkNode::setPropertyValue(name, value, len);
    if (code != BX3_OK || port_ == nullptr) {
        return code;
    }
    // The value buffer now holds what the board echoed: that is what it has.
    const std::string node = getDatabaseNodePath();
    if (IoSettingsDatabaseModel::getInstance()->setValue(port_->toPhyIOPort(),
                                                         getBoardType().c_str(), layerOf(port_),
                                                         node.c_str(), name, value) != 0) {
        PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(
            Log::Error, kTag, 0, "Failed to save new value of %s into db!", name);
        // The board has already taken the value here; the code reports only that storing it
        // failed.
        return BX3_INTERNAL_ERROR;
    }
    return BX3_OK;
}

Bx3ErrorCodes_t PortsSymlinkNode::callMethod(const char* name, const char* arguments, char* result,
                                             unsigned int len)
{
    Bx3ErrorCodes_t code = SymlinkNode::callMethod(name, arguments, result, len);
    // Other methods, and nodes without a port, return the linked node's outcome unchanged and
    // leave the database alone.
    if (name == nullptr || std::strcmp(name, kFactoryDefaults) != 0 || port_ == nullptr) {
        return code;
    }
    // A board without the method has nothing to reset: the stored settings
    // still go.
    if (code == BX3_NOT_EXISTS) {
        code = BX3_OK;
        if (result != nullptr && len > 0) {
            // Text left by the failed call would contradict the BX3_OK that is now reported.
            result[0] = '\0';
        }
    }
    // When the board's reset fails, the stored settings are kept.
    if (code != BX3_OK) {
        return code;
    }
    // The key holds no node path, so the removal is asked for the whole port on this layer, even
    // from a sub node.
    if (IoSettingsDatabaseModel::getInstance()->removeAllProperties(port_->toPhyIOPort(),
                                                                    layerOf(port_)) != 0) {
        PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(
            Log::Error, kTag, 0, " --> Failed to remove properties from db for port (%d)!\n",
            port_->getMainPort());
        return BX3_INTERNAL_ERROR;
    }
    return BX3_OK;
}

// The sub node shares the port, so its values are stored under the same PhyIO value, but its
// database path comes from its own target.
std::shared_ptr<SymlinkNode> PortsSymlinkNode::createSubSymlinkNode(
    const char* name, const std::shared_ptr<Bx3Node>& target)
{
    return std::make_shared<PortsSymlinkNode>(port_, name, builder_, target);
}
