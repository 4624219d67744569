#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/Method.h"
#include "objecttree/PropertyList.h"
#include "routing/PortType.h"
#include "routing/XpPropertyUpdateInterface.h"

#include <memory>

class LogicalCrosspoint;
class RoomConfig;

// /MEDIA/XP/<layer>: the twelve switching methods, which hand their text to
// the room's logical crosspoint of the layer, the three status lists it
// publishes when that crosspoint reports a change, and one status node per
// port of the room (I1.., O1..) when a builder for them is registered.
// A layer without mutes gets no mute methods.
class XPLayerNode : public Bx3Node, public XpPropertyUpdateInterface
{
public:
    // A layer never has more ports of one type.
    static constexpr unsigned kMaxPorts = 256;
    // One entry of a status list ("M0C", "I12").
    static constexpr unsigned char kStatusItemWidth = 4;

    // Registers itself as the crosspoint's status receiver.
    XPLayerNode(LogicalCrosspoint* crosspoint, RoomConfig* config);
    ~XPLayerNode() override;

    // The methods, then the three lists with the crosspoint's counts.
    virtual void init();

    LogicalCrosspoint* getLogicalXp() const { return crosspoint_; }
    // Builds the status nodes of the outputs or inputs once; other types
    // and a missing builder build nothing.
    void updatePortStatusNodes(PortType type);

    void updateDestinationPortStatus(LayerType_t layer) override;
    void updateSourcePortStatus(LayerType_t layer) override;
    void updateDestinationConnectionStatus(LayerType_t layer) override;
    void updateSourcePortGuiStatus(LayerType_t) override {}
    void updateDestinationPortGuiStatus(LayerType_t) override {}
    void updatePortStatusItemCount(Role role, unsigned count) override;
    void updateDestinationConnectionStatusItemCount(unsigned count) override;
    void updateForBX2Client() override {}

private:
    class LayerMethod;
    static constexpr unsigned kMethodCount = 12;

    // Hands a computed text to the list, which changes (and notifies) only
    // when it differs.
    static void apply(PropertyList* list, const String& text);
    static void resize(PropertyList* list, unsigned count);

    LogicalCrosspoint* crosspoint_;
    RoomConfig* config_;
    std::shared_ptr<LayerMethod> methods_[kMethodCount];
    std::shared_ptr<PropertyList> sourcePortStatus_;
    std::shared_ptr<PropertyList> destinationPortStatus_;
    std::shared_ptr<PropertyList> destinationConnectionStatus_;
    std::shared_ptr<Bx3Node> inputStatusNodes_[kMaxPorts];
    std::shared_ptr<Bx3Node> outputStatusNodes_[kMaxPorts];
};
