#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyDatabaseContainer.h"
#include "objecttree/PropertyList.h"
#include "objecttree/PropertyText.h"
#include "routing/LayerType.h"
#include "routing/Role.h"

#include <cstdint>
#include <memory>

class LogicalCrosspoint;
class NamesNode;
class PortsNode;
class PresetNode;
class RoomConfig;
class SettingsNode;
class XPNode;

// The router room /MEDIA: the room's logical crosspoint of every layer it
// has, its children SETTINGS (hidden), XP, NAMES, PRESET, SALVO and PORTS,
// and its properties Size, Name ("ROUTER") and Description (persisted).
// Built once at start-up by the crosspoint management, hung under the root
// and then loaded (loadBackDatabaseProperties); never destroyed while the
// process runs. Its layers are fixed: it has no methods.
class RoomNameNode : public Bx3Node
{
public:
    static constexpr unsigned kTextLength = 64;
    static constexpr unsigned kSizeItemWidth = 4;
    static constexpr const char* kRouterRoomTitle = "ROUTER";

    // Makes the PRESET and SALVO nodes; the caller adds and owns them.
    class PresetNodeGeneratorInterface
    {
    public:
        virtual ~PresetNodeGeneratorInterface() = default;
        virtual std::shared_ptr<PresetNode> generatePresetNode(const char* name,
                                                               RoomConfig* config);
    };
    static PresetNodeGeneratorInterface* presetNodeGeneratorInterface;

    // Takes the configuration over and registers itself with it; builds the
    // logical crosspoints and the children.
    RoomNameNode(const char* name, std::unique_ptr<RoomConfig> config);
    ~RoomNameNode() override;

    // The crosspoint management's room builder.
    static std::shared_ptr<Bx3Node> build(const char* name, std::unique_ptr<RoomConfig> config);

    // Once the node hangs at its final path: applies the assign lists (which
    // builds the port-dependent nodes), loads presets and salvos, then Name
    // and Description.
    void loadBackDatabaseProperties();
    void updateSizePropertyValue();
    // The largest count of the role's ports over the present layers of the
    // mask (bit n for layer n); 0 when no layer qualifies.
    uint16_t getSize(Role role, uint16_t layerMask) const;

    LogicalCrosspoint* getLogicalCrosspoint(LayerType_t layer) const;
    RoomConfig* getRoomConfig() const { return config_.get(); }
    SettingsNode* getSettingsNode() const { return settings_.get(); }
    XPNode* getXpNode() const { return xp_.get(); }
    NamesNode* getNamesNode() const { return names_.get(); }
    PortsNode* getPortsNode() const { return ports_.get(); }
    PresetNode* getPresetNode() const { return presets_.get(); }
    PresetNode* getSalvoNode() const { return salvos_.get(); }

private:
    using TextProperty = PropertyDatabaseContainer<PropertyText>;

    void init();
    void initLayers();
    void initProperties();
    void initChildNodes();
    void loadBackLocalDatabaseProperties();

    std::unique_ptr<RoomConfig> config_;
    std::unique_ptr<LogicalCrosspoint> crosspoints_[kLayerTypeCount];
    std::shared_ptr<TextProperty> name_;
    std::shared_ptr<TextProperty> description_;
    std::shared_ptr<PropertyList> size_;
    std::shared_ptr<SettingsNode> settings_;
    std::shared_ptr<XPNode> xp_;
    std::shared_ptr<NamesNode> names_;
    std::shared_ptr<PresetNode> presets_;
    std::shared_ptr<PresetNode> salvos_;
    std::shared_ptr<PortsNode> ports_;
};
