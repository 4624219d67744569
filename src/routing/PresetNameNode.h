#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyDatabaseContainer.h"
#include "routing/LayerType.h"
#include "routing/PresetConfigProperty.h"

#include <cstdint>
#include <memory>
#include <string>

class LogicalCrosspoint;
class RoomConfig;

// One preset or salvo: per layer of its mask, the mute flag of every source
// ("<Layer>Source") and the mute flag and sources of every destination
// ("<Layer>Destination"), stored under the snapshot's node path. "load"
// applies them (a preset strictly, a salvo leaving what an item does not
// give), "save" (presets only) records the current state again.
class PresetNameNode : public Bx3Node
{
public:
    enum PropertyType : uint8_t {
        SOURCE = 0,
        DESTINATION = 1,
    };
    enum PropertyDataSource : uint8_t {
        FROM_CURRENT_STATE = 0,
        FROM_COPY = 1,
        FROM_DATABASE = 2,
    };
    using ConfigProperty = PropertyDatabaseContainer<PresetConfigProperty>;
    static constexpr unsigned char kSourceItemWidth = 1;
    static constexpr unsigned char kDestinationItemWidth = 5;

    PresetNameNode(const char* name, RoomConfig* config, uint32_t layerMask);
    ~PresetNameNode() override;

    // Manual, methods and properties from the given source; a copy reads
    // the source snapshot. False when the properties could not be stored.
    bool init(PropertyDataSource source, const PresetNameNode* copyOf = nullptr);

    // The snapshot's stored row, as its loader read it: its lists then use
    // it instead of looking the row up by path.
    void useNodeRow(unsigned int nodeId) { nodeRow_ = nodeId; }

    uint32_t getLayerMask() const { return layerMask_; }
    ConfigProperty* getPresetConfigProperty(LayerType_t layer, PropertyType type) const;

    [[nodiscard]] Bx3ErrorCodes_t load();
    [[nodiscard]] Bx3ErrorCodes_t save();
    [[nodiscard]] Bx3ErrorCodes_t addLayer(const char* layerName);
    [[nodiscard]] Bx3ErrorCodes_t deleteLayer(const char* layerName);

    // The lists of the layer's current state, each item followed by ";".
    static std::string buildSourceText(const LogicalCrosspoint& crosspoint);
    static std::string buildDestinationText(const LogicalCrosspoint& crosspoint);

private:
    class SnapshotMethod;
    class ListLocks;

    bool isPreset() const;
    LogicalCrosspoint* crosspointOf(LayerType_t layer) const;
    // Makes and adds the layer's two lists sized to the room's ports.
    void addLayerProperties(LayerType_t layer);
    struct LayerTexts
    {
        std::string source;
        std::string destination;
    };
    // Under roommgm_lock, which comes before any transaction.
    LayerTexts currentTexts(LayerType_t layer) const;
    // 0, 2 without the layer's lists, or a list's refusal of its text.
    [[nodiscard]] Bx3ErrorCodes_t setTexts(LayerType_t layer, const LayerTexts& texts);
    void loadFromDatabase(LayerType_t layer);

    RoomConfig* config_;
    uint32_t layerMask_;
    unsigned int nodeRow_ = 0;  // 0: not known
    std::shared_ptr<ConfigProperty> properties_[kLayerTypeCount][2];
    std::shared_ptr<SnapshotMethod> methods_[4];
};
