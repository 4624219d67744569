#pragma once

#include "objecttree/Bx3Node.h"
#include "routing/LayerType.h"
#include "routing/RoomConfig.h"
#include "routing/RoomNameNode.h"

#include <memory>

class LogicalCrosspoint;

// A child of a room node with one child per layer of the room (XP,
// SETTINGS, NAMES, PORTS), each a T made over the room's logical crosspoint
// of that layer and named by the layer. The set of layers is fixed by init:
// the router room's layers never change while the process runs.
template <typename T>
class MultiLayerParentNode : public Bx3Node
{
public:
    MultiLayerParentNode(const char* name, RoomConfig* config) : Bx3Node(name), config_(config) {}
    ~MultiLayerParentNode() override = default;

    // After the room node added this node as its child: one layer node per
    // available layer, in layer order, then the node's own initialisation.
    bool init()
    {
        room_ = config_ != nullptr ? config_->getRoom() : nullptr;
        for (unsigned t = 0; t < kLayerTypeCount; ++t) {
            const LayerType_t type = static_cast<LayerType_t>(t);
            if (config_ != nullptr && config_->isLayerAvailable(type)) {
                addLayer(type);
            }
        }
        internalInit();
        return true;
    }

    // Nothing when the slot is taken or the room has no crosspoint for it.
    void addLayer(LayerType_t layer)
    {
        if (layer >= kLayerTypeCount || layers_[layer] != nullptr || room_ == nullptr) {
            return;
        }
        LogicalCrosspoint* crosspoint = room_->getLogicalCrosspoint(layer);
        if (crosspoint == nullptr) {
            return;
        }
        layers_[layer] = std::make_shared<T>(crosspoint, config_);
        addChildNode(layers_[layer]);
    }

    // None for a layer the node does not hold.
    T* getLayer(LayerType_t layer) const
    {
        return layer < kLayerTypeCount ? layers_[layer].get() : nullptr;
    }
    RoomConfig* getRoomConfig() const { return config_; }
    RoomNameNode* getRoomNode() const { return room_; }

protected:
    virtual void internalInit() = 0;

    // The layer nodes' own initialisation, in the order they were added.
    void initLayerChildNodes()
    {
        for (const std::shared_ptr<T>& layer : layers_) {
            if (layer != nullptr) {
                layer->init();
            }
        }
    }

private:
    RoomConfig* config_;
    RoomNameNode* room_ = nullptr;
    std::shared_ptr<T> layers_[kLayerTypeCount];
};
