#include "routing/RoomModel.h"

#include "objecttree/ChildNodeNameList.h"
#include "objecttree/NodeDatabaseModel.h"
#include "objecttree/PropertyDatabaseModel.h"
#include "objecttree/StringList.h"
#include "routing/CrosspointManagement.h"
#include "routing/PhysicalCrosspointManager.h"
#include "runtime/Log.h"

#include <cstring>

NodeDatabaseModel& RoomModel::nodesTable()
{
    static NodeDatabaseModel table;
    return table;
}

RoomModel::RoomModel(const char* roomName)
    : roomName_(roomName != nullptr ? roomName : ""),
      roomPath_("/" + roomName_ + "/"),
      xpPath_(roomPath_ + "XP/"),
      presetPath_(roomPath_ + "PRESET/"),
      salvoPath_(roomPath_ + "SALVO/")
{}

bool RoomModel::initDatabaseConnection()
{
    return initRoomQuery() && initPresetLayersQuery();
}

bool RoomModel::initRoomQuery()
{
    return nodesTable().init(CrosspointManagement::getDatabase()) == 0;
}

bool RoomModel::initPresetLayersQuery()
{
    return PropertyDatabaseModel::getInstance()->init(CrosspointManagement::getDatabase()) == 0;
}

bool RoomModel::getPresentLayers(ChildNodeNameList& list)
{
    return nodesTable().getChildNodes(xpPath_.c_str(), &list) == 0;
}

bool RoomModel::saveLayerIntoDatabase(LayerType_t layer)
{
    return nodesTable().addChildNode(xpPath_.c_str(), getLayerTypeName(layer)) == 0;
}

bool RoomModel::getPresetNames(PresetType type, ChildNodeNameList& list)
{
    return nodesTable().getChildNodes(getPresetPath(type).c_str(), &list) == 0;
}

bool RoomModel::deletePresetFromDatabase(PresetType type, const char* name)
{
    return nodesTable().removeChildNode(getPresetPath(type).c_str(), name) == 0;
}

uint8_t RoomModel::getPresetLayers(const char* presetPath)
{
    StringList properties;
    if (nodesTable().getProperties(presetPath, &properties) != 0) {
        PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(
            Log::Error, "CPU-XP", 0, "Failed to get preset's layers from db!");
        return 0;
    }
    uint8_t layers = 0;
    for (unsigned i = 0; i < properties.getElementCount(); ++i) {
        const char* property = properties.getElement(i);
        for (unsigned j = 0; j < kLayerTypeCount; ++j) {
            const char* prefix = getLayerTypeNameP(static_cast<LayerType_t>(j));
            if (std::strncmp(property, prefix, std::strlen(prefix)) == 0) {
                layers = static_cast<uint8_t>(layers | (1u << j));
            }
        }
    }
    return layers;
}
