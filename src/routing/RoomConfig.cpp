/*
 * Keeps a room's name, flags, layer presence and port counts in memory and records layers through
 * the room's database model. Naming the room creates that model, so it has to come before loading
 * the layers: without a model, loading does nothing and layer changes stay in memory. The three
 * pointers at file scope are shared by every configuration and are not deleted here.
 */
#include "routing/RoomConfig.h"

#include "objecttree/ChildNodeNameList.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/RoomModel.h"
#include "runtime/Log.h"

#include <cstring>

namespace {

RoomPortsBuilderInterface* roomPortsBuilder = nullptr;
PortStatusNodeBuilderInterface* portStatusBuilder = nullptr;
EdidManagement* edidManagement = nullptr;

Log* roomLog()
{
    return PhysicalCrosspointManager::getInstance()->getSystemLogger();
}

}  // namespace

RoomConfig::RoomConfig() = default;

RoomConfig::~RoomConfig() = default;

void RoomConfig::createRouterRoomConfig(const char* name)
{
    routerRoom_ = true;
    layersEditable_ = false;
    setRoomName(name);
}

void RoomConfig::setRoomName(const char* name)
{
    roomName_.setValue(name != nullptr ? name : "");
    // The model builds its paths from the name once, so a new name needs a new model. The previous
    // one is destroyed here, and a pointer obtained from getModel() goes with it.
    model_.reset(new RoomModel(roomName_.data()));
}

bool RoomConfig::isCreatedByBuild(LayerType_t type)
{
    return type == LAYER_VIDEO || type == LAYER_AUDIO;
}

void RoomConfig::loadBackAvailableLayers()
{
    if (model_ == nullptr) {
        return;
    }
    ChildNodeNameList stored;
    if (!model_->getPresentLayers(stored)) {
        roomLog()->log(Log::Error, "CPU-XP", 0, "Failed to read layers from database!");
        return;
    }
    // Only a successful read without rows gets the default layers. A failed read has already
    // returned above, so a database error is not mistaken for an empty room and writes nothing.
    if (routerRoom_ && stored.getElementCount() == 0) {
        for (unsigned t = 0; t < kLayerTypeCount; ++t) {
            const LayerType_t type = static_cast<LayerType_t>(t);
            if (isCreatedByBuild(type)) {
                // Saving here makes the next load find rows and take the loop below instead.
                setLayerPresent(type, true, true);
            }
        }
        return;
    }
    for (unsigned i = 0; i < stored.getElementCount(); ++i) {
        const char* name = stored.getElement(i);
        for (unsigned t = 0; t < kLayerTypeCount; ++t) {
            const LayerType_t type = static_cast<LayerType_t>(t);
            if (std::strcmp(name, getLayerTypeName(type)) == 0) {
                // The row exists already, so nothing is saved. A stored layer that the build does
                // not create is marked absent while its row stays, and a name matching no layer is
                // ignored.
                setLayerPresent(type, isCreatedByBuild(type), false);
            }
        }
    }
}

bool RoomConfig::setLayerPresent(LayerType_t type, bool present, bool save)
{
    if (type >= kLayerTypeCount) {
        return false;
    }
    // Kept so that a failed save can put the flag back, leaving memory as it was before the call.
    const bool before = layerPresent_[type];
    layerPresent_[type] = present;
    if (model_ == nullptr || !save) {
        return true;
    }
    // Layers are only ever recorded as present.
    if (!model_->saveLayerIntoDatabase(type)) {
        roomLog()->log(Log::Error, "CPU-XP", 0, "Failed to %s database", "save layer to");
        layerPresent_[type] = before;
        return false;
    }
    return true;
}

bool RoomConfig::isLayerPresent(LayerType_t type) const
{
    return type < kLayerTypeCount && layerPresent_[type];
}

void RoomConfig::setPortNumbers(LayerType_t layer, PortType type, uint16_t count)
{
    // Counts outside the table are dropped without a message, and getPortNumbers answers 0 for the
    // same indexes.
    if (layer < kLayerTypeCount && type < kPortTypeCount) {
        portNumbers_[layer][type] = count;
    }
}

uint16_t RoomConfig::getPortNumbers(LayerType_t layer, PortType type) const
{
    return layer < kLayerTypeCount && type < kPortTypeCount ? portNumbers_[layer][type] : 0;
}

void RoomConfig::setRoomPortsBuilder(RoomPortsBuilderInterface* builder)
{
    roomPortsBuilder = builder;
}

RoomPortsBuilderInterface* RoomConfig::getRoomPortsBuilder()
{
    return roomPortsBuilder;
}

void RoomConfig::setPortStatusBuilder(PortStatusNodeBuilderInterface* builder)
{
    portStatusBuilder = builder;
}

PortStatusNodeBuilderInterface* RoomConfig::getPortStatusNodesBuilder()
{
    return portStatusBuilder;
}

void RoomConfig::setEdidManagement(EdidManagement* management)
{
    edidManagement = management;
}

EdidManagement* RoomConfig::getEdidManagement()
{
    return edidManagement;
}
