#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyBool.h"
#include "objecttree/PropertyDatabaseContainer.h"
#include "objecttree/PropertyInteger.h"
#include "objecttree/PropertyList.h"
#include "objecttree/PropertyText.h"
#include "routing/LayerType.h"
#include "routing/PortType.h"

#include <memory>
#include <utility>

class LogicalCrosspoint;
class RoomConfig;
class RoomNameNode;

// /MEDIA/SETTINGS/<layer>: the layer's abilities (read-only) and the room's
// three assign lists. The router room generates its lists from the layer's
// physical ports at every start (inputs first, so that every input-side node
// exists before the outputs' are built) and keeps them read-only.
class SettingsLayerNode : public Bx3Node
{
public:
    static constexpr unsigned kInfoTextLength = 64;
    // "I123" with a sub-port: what one assign-list entry may hold.
    static constexpr unsigned char kAssignItemWidth = 6;

    // An assign list: applying it binds the room's logical ports of its type
    // and rebuilds the names, port nodes, status nodes and the room's size.
    class AssignmentProperty : public PropertyList
    {
    public:
        AssignmentProperty(LogicalCrosspoint* crosspoint, PortType type, RoomConfig* config,
                           SettingsLayerNode* owner);

        [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                          unsigned int length) override;

    private:
        PortType type_;
        LogicalCrosspoint* crosspoint_;
        RoomConfig* config_;
        SettingsLayerNode* owner_;
    };
    using AssignList = PropertyDatabaseContainer<AssignmentProperty>;

    SettingsLayerNode(LogicalCrosspoint* crosspoint, RoomConfig* config);
    ~SettingsLayerNode() override;

    // The information properties.
    void init();
    void loadBackAssignLists();

    void updateNamesNode(PortType type);
    void updatePortsNodes(PortType type);
    void updatePortStatusNodes(PortType type);
    void updateRoomSize();

    LogicalCrosspoint* getLogicalCrosspoint() const { return crosspoint_; }

private:
    // This layer's node under another child of the room; none without one.
    template <typename Parent>
    auto sibling(Parent* (RoomNameNode::*child)() const) const
        -> decltype(std::declval<Parent>().getLayer(LAYER_VIDEO));

    LogicalCrosspoint* crosspoint_;
    RoomConfig* config_;
    std::shared_ptr<PropertyText> maxSrcToDst_;
    std::shared_ptr<PropertyText> maxDstToSrc_;
    std::shared_ptr<PropertyInteger> subports_;
    std::shared_ptr<PropertyInteger> vcpPorts_;
    std::shared_ptr<PropertyList> layout_;
    std::shared_ptr<PropertyBool> muteAvailable_;
    std::shared_ptr<AssignList> inputs_;
    std::shared_ptr<AssignList> outputs_;
    std::shared_ptr<AssignList> vcps_;
};
