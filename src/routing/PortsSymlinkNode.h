#pragma once

#include "objecttree/NodePath.h"
#include "objecttree/SymlinkNode.h"

#include <memory>
#include <mutex>
#include <string>

class PhysicalPort;
class RoomPortsBuilderInterface;

// The mirror of a board's own node of one port (PARAMETERS under a PORTS
// port node, and every node below it). A successful SET through it is
// also stored in iosettings, so that the board gets it again when it comes
// back; a factoryDefaults CALL drops the stored rows.
class PortsSymlinkNode : public SymlinkNode
{
public:
    static constexpr const char* kFactoryDefaults = "factoryDefaults";

    // The linked node is the one at path below base.
    PortsSymlinkNode(PhysicalPort* port, const char* name, RoomPortsBuilderInterface* builder,
                     const std::shared_ptr<Bx3Node>& base, const NodePath& path);
    // Linked to the node itself (a sub-mirror).
    PortsSymlinkNode(PhysicalPort* port, const char* name, RoomPortsBuilderInterface* builder,
                     const std::shared_ptr<Bx3Node>& linked);

    [[nodiscard]] Bx3ErrorCodes_t setPropertyValue(const char* name, char* value,
                                                   unsigned int len) override;
    [[nodiscard]] Bx3ErrorCodes_t callMethod(const char* name, const char* arguments, char* result,
                                             unsigned int len) override;
    std::shared_ptr<SymlinkNode> createSubSymlinkNode(
        const char* name, const std::shared_ptr<Bx3Node>& target) override;

    // The linked node's path behind its "MNT" element ("/MEDIA/VIDEO/I3");
    // the last one found when it has none.
    std::string getDatabaseNodePath();

protected:
    // What the stored rows are kept under; the base knows no boards.
    virtual std::string getBoardType() const { return std::string(); }
    PhysicalPort* getPhysicalPort() const { return port_; }
    RoomPortsBuilderInterface* getBuilder() const { return builder_; }

private:
    std::mutex pathMutex_;
    std::string databaseNodePath_;
    PhysicalPort* port_;                  // not owned
    RoomPortsBuilderInterface* builder_;  // not owned
};
