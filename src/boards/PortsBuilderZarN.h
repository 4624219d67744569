#pragma once

#include "routing/RoomPortsBuilderInterface.h"

#include <map>
#include <memory>
#include <mutex>

class Bx3Node;
class LogicalPortNode;

// The frame's builder of the PORTS port nodes: each tells where the port's
// own node lives on its board ("ReferredPortPath") and mirrors that node
// as PARAMETERS, whose SETs are stored for replay. A port node builds its
// children, properties and methods on first use, so that the room's 200
// ports cost nothing until a controller reaches one.
//
// The board of a port comes from the slot table (BoardHelper), so the
// four-slot frame names only boards it has.
class PortsBuilderZarN : public RoomPortsBuilderInterface
{
public:
    static constexpr const char* ioPortBasePath = "/SYS";
    static constexpr const char* kParameters = "PARAMETERS";
    // "SYS/LS4/MNT/MEDIA/AUDIO/O16" fits.
    static constexpr unsigned int kReferredPortPathLength = 64;

    class DynamicLogicalPortNode;
    class GetXMLMethod;
    class ApplyForAllMethod;

    explicit PortsBuilderZarN(const std::shared_ptr<Bx3Node>& root);
    ~PortsBuilderZarN() override;

    LogicalPortNode* createLogicalPortNode(const char* name, LogicalPort* port,
                                           RoomConfig* config) override;
    void generateChildNodes(LogicalPortNode* node) override;
    void generateProperties(LogicalPortNode* node) override;
    void generateMethods(LogicalPortNode* node) override;
    [[nodiscard]] Bx3ErrorCodes_t factoryReset(PhysicalPort* port) override;
    void handleLogicalPortNodeRemoval(LogicalPortNode* node) override;

    std::shared_ptr<Bx3Node> createParametersNode(const std::shared_ptr<Bx3Node>& mountedNode,
                                                  const char* boardPath, PhysicalPort* port);

private:
    // The boards' nodes hang here, each with its mounted tree "MNT".
    std::shared_ptr<Bx3Node> sys_;
    // Guards the map: nodes come and go on the main and protocol threads.
    std::mutex nodesMutex_;
    std::map<PhysicalPort*, DynamicLogicalPortNode*> nodes_;
};
