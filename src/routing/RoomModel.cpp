/*
 * Maps a room's layers, presets and salvos to child rows under paths fixed at construction, and
 * turns the node table's zero for success into true. The rooms work through one shared table
 * object, which initDatabaseConnection prepares along with the property model. The layers of a
 * preset are worked out from the names of its stored properties.
 */
#include "routing/RoomModel.h"

#include "objecttree/ChildNodeNameList.h"
#include "objecttree/NodeDatabaseModel.h"
#include "objecttree/PropertyDatabaseModel.h"
#include "objecttree/StringList.h"
#include "routing/CrosspointManagement.h"
#include "routing/PhysicalCrosspointManager.h"
#include "runtime/Log.h"

#include <cstring>
#include <unordered_map>

NodeDatabaseModel& RoomModel::nodesTable()
{
    // Constructed on the first call, so it does not depend on the order in which the files'
    // globals are initialised.
    static NodeDatabaseModel table;
    return table;
}

// Members are initialised in the order the class declares them, and each path reads an earlier
// member, so roomName_ and roomPath_ must stay declared ahead of the rest. A null name gives the
// room path "//".
RoomModel::RoomModel(const char* roomName)
    : roomName_(roomName != nullptr ? roomName : ""),
      roomPath_("/" + roomName_ + "/"),
      xpPath_(roomPath_ + "XP/"),
      presetPath_(roomPath_ + "PRESET/"),
      salvoPath_(roomPath_ + "SALVO/")
{}

bool RoomModel::initDatabaseConnection()
{
    // The property model is left alone when the node table fails to initialise.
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
        // The caller cannot tell this 0 from that of a preset without layer properties; only the
        // log shows the difference.
        return 0;
    }
    return layersOfProperties(properties);
}

bool RoomModel::getStoredPresets(PresetType type, std::vector<StoredPreset>& presets)
{
    std::vector<NodeDatabaseModel::ChildRow> rows;
    if (nodesTable().getChildRows(getPresetPath(type).c_str(), rows) != 0) {
        return false;
    }
    // Several rows may carry one path: as a lookup by path would, each
    // listed preset takes the layers of all of them and the first one's id.
    std::unordered_map<std::string, size_t> firstOfName;
    std::vector<uint8_t> layers(rows.size(), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        // emplace keeps an entry that is already there, so each row learns the index of the first
        // row with its name. Rows A, B, A give 0, 1, 0, and the layers of the third row are merged
        // into layers[0].
        const size_t first = firstOfName.emplace(rows[i].name, i).first->second;
        StringList properties;
        if (nodesTable().getRowProperties(rows[i].id, &properties) != 0) {
            PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(
                Log::Error, "CPU-XP", 0, "Failed to get preset's layers from db!");
            // Only this row's layers are lost; the preset is still listed.
            continue;
        }
        layers[first] = static_cast<uint8_t>(layers[first] | layersOfProperties(properties));
    }
    presets.reserve(presets.size() + rows.size());
    // A second pass is needed because a later row can still add layers to an earlier one. Results
    // are appended in row order, and a repeated name appears once per row, each time with the same
    // id and layers.
    for (const NodeDatabaseModel::ChildRow& row : rows) {
        const size_t first = firstOfName.find(row.name)->second;
        presets.push_back({row.name, rows[first].id, layers[first]});
    }
    return true;
}

uint8_t RoomModel::layersOfProperties(const StringList& properties)
{
    uint8_t layers = 0;
    for (unsigned i = 0; i < properties.getElementCount(); ++i) {
        const char* property = properties.getElement(i);
        for (unsigned j = 0; j < kLayerTypeCount; ++j) {
            const char* prefix = getLayerTypeNameP(static_cast<LayerType_t>(j));
            // Only the length of the layer name is compared, so any text may follow it in the
            // property.
            if (std::strncmp(property, prefix, std::strlen(prefix)) == 0) {
                // Properties of layers 0 and 1 together give 0x03. The result has eight bits, so a
                // layer numbered 8 or higher would be lost in the cast.
                layers = static_cast<uint8_t>(layers | (1u << j));
            }
        }
    }
    return layers;
}
