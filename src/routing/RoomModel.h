#pragma once

#include "routing/LayerType.h"

#include <cstdint>
#include <string>
#include <vector>

class ChildNodeNameList;
class NodeDatabaseModel;
class StringList;

// A room's layers, presets and salvos as rows of the `nodes` table (and the
// presets' stored properties in `props`), under paths made from the room's
// name: "/MEDIA/" is the room path, "/MEDIA/XP/" holds one row per present
// layer named by the layer, "/MEDIA/PRESET/" and "/MEDIA/SALVO/" one row per
// preset and salvo. The rows are the stored format.
//
// No lock of its own: every statement of the shared node-table model holds
// the connection lock.
class RoomModel
{
public:
    enum PresetType : uint8_t {
        PRESET = 0,
        SALVO = 1,
    };

    // All rooms share it; it is no other model's node table.
    static NodeDatabaseModel& nodesTable();

    explicit RoomModel(const char* roomName);
    virtual ~RoomModel() = default;
    RoomModel(const RoomModel&) = delete;
    RoomModel& operator=(const RoomModel&) = delete;

    // Prepares the node table and the property model on the crosspoint
    // management's database; true only when both succeed.
    static bool initDatabaseConnection();

    // Each true on success.
    virtual bool getPresentLayers(ChildNodeNameList& list);
    virtual bool saveLayerIntoDatabase(LayerType_t layer);
    virtual bool getPresetNames(PresetType type, ChildNodeNameList& list);
    // Removes the row and, by the cascade, the preset's stored properties.
    virtual bool deletePresetFromDatabase(PresetType type, const char* name);
    // Bit j set when a property stored for the node at presetPath begins
    // with the mixed-case name of layer j; 0 (logged) when the read fails.
    virtual uint8_t getPresetLayers(const char* presetPath);

    struct StoredPreset
    {
        std::string name;
        // The first row of the preset's path: the one its properties use.
        unsigned int nodeId;
        // As getPresetLayers gives them for the preset's path.
        uint8_t layers;
    };
    // The presets (or salvos) as getPresetNames lists them, each with its
    // row and its layers: one read of the node rows, then one lookup by
    // key per row, where a lookup of each preset by path would read the
    // whole table again. False when the rows cannot be read.
    virtual bool getStoredPresets(PresetType type, std::vector<StoredPreset>& presets);

    const std::string& getRoomPath() const { return roomPath_; }
    const std::string& getXpPath() const { return xpPath_; }
    const std::string& getPresetPath(PresetType type) const
    {
        return type == SALVO ? salvoPath_ : presetPath_;
    }

private:
    static uint8_t layersOfProperties(const StringList& properties);
    static bool initRoomQuery();
    static bool initPresetLayersQuery();

    std::string roomName_;
    std::string roomPath_;
    std::string xpPath_;
    std::string presetPath_;
    std::string salvoPath_;
};
