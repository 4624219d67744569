/*
 * Builds the router room's node tree on top of a configuration it owns: logical crosspoints for
 * the available layers, the Size property and six child nodes. The constructor does this in a
 * fixed order, and loadBackDatabaseProperties is a separate later step that fills in the stored
 * content. Size is not kept up to date by itself: updateSizePropertyValue recomputes it from the
 * crosspoints' port counts through getSize.
 */
#include "routing/RoomNameNode.h"

#include "routing/LogicalCrosspoint.h"
#include "routing/NamesNode.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PortsNode.h"
#include "routing/PresetNode.h"
#include "routing/RoomConfig.h"
#include "routing/SettingsNode.h"
#include "routing/XPNode.h"

#include <algorithm>

namespace {

// Used unless presetNodeGeneratorInterface is pointed elsewhere. A replacement has to be set
// before a room is constructed, because the constructor already calls the generator through
// initChildNodes.
RoomNameNode::PresetNodeGeneratorInterface defaultPresetNodeGenerator;

}  // namespace

RoomNameNode::PresetNodeGeneratorInterface* RoomNameNode::presetNodeGeneratorInterface =
    &defaultPresetNodeGenerator;

std::shared_ptr<PresetNode> RoomNameNode::PresetNodeGeneratorInterface::generatePresetNode(
    const char* name, RoomConfig* config)
{
    return std::make_shared<PresetNode>(name, config);
}

RoomNameNode::RoomNameNode(const char* name, std::unique_ptr<RoomConfig> config)
    : Bx3Node(name),
      config_(std::move(config)),
      name_(std::make_shared<TextProperty>("Name", "", kTextLength)),
      description_(std::make_shared<TextProperty>("Description", "", kTextLength)),
      size_(std::make_shared<PropertyList>("Size", 2, kSizeItemWidth))
{
    // The configuration must not be null, as it is used without a check from here on.
    config_->setRoom(this);
    // The router room only asks which layers are stored.
    config_->loadBackAvailableLayers();
    // Has to follow the loading of the layers: initLayers makes crosspoints only for layers
    // already marked present.
    init();
}

RoomNameNode::~RoomNameNode()
{
    // The layer nodes refer to the crosspoints and the configuration, which
    // go with this object: the children go first.
    for (const std::shared_ptr<Bx3Node>& child : std::initializer_list<std::shared_ptr<Bx3Node>>{
             settings_, xp_, names_, presets_, salvos_, ports_}) {
        if (child != nullptr) {
            // The members still hold the nodes after this. They are destroyed in reverse order of
            // declaration, nodes before crosspoints_ and config_, so that order in the class
            // matters.
            removeChildNode(child);
        }
    }
    for (std::unique_ptr<LogicalCrosspoint>& crosspoint : crosspoints_) {
        if (crosspoint != nullptr) {
            crosspoint->setXpPropertyUpdateInterface(nullptr);
        }
    }
    config_->setRoom(nullptr);
}

std::shared_ptr<Bx3Node> RoomNameNode::build(const char* name, std::unique_ptr<RoomConfig> config)
{
    return std::make_shared<RoomNameNode>(name, std::move(config));
}

void RoomNameNode::init()
{
    // The crosspoints come first because the layer nodes among the children refer to them.
    initLayers();
    initProperties();
    // A router room's layers are not editable: no methods.
    initChildNodes();
}

void RoomNameNode::initLayers()
{
    PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        const LayerType_t type = static_cast<LayerType_t>(t);
        Layer* layer = manager->getLayer(type);
        // A layer needs both its flag in the configuration and a Layer from the manager. Otherwise
        // its slot stays null, which getSize skips and getLogicalCrosspoint passes on to its
        // caller.
        if (config_->isLayerAvailable(type) && layer != nullptr) {
            crosspoints_[t].reset(new LogicalCrosspoint(getName(), layer));
        }
    }
}

void RoomNameNode::initProperties()
{
    size_->setManual(
        "[<number_of_inputs> \";\" <number_of_outputs> \";\"] The source and "
        "destination numbers of the room.");
    name_->setManual("[<name>] The full name of the room.");
    description_->setManual("[<description>] A short editable description for the room.");
    size_->setReadOnly(true);
    // Within the list's form and widths.
    (void)size_->readValueFromString("0;0;", sizeof("0;0;"));
    // Only Size joins the node here. Name and Description are backed by the database and are added
    // in loadBackLocalDatabaseProperties, once the node has its final path.
    addProperty(size_);
}

void RoomNameNode::initChildNodes()
{
    RoomConfig* config = config_.get();
    settings_ = std::make_shared<SettingsNode>(config);
    addChildNode(settings_);
    settings_->setHidden(true);
    xp_ = std::make_shared<XPNode>(config);
    addChildNode(xp_);
    names_ = std::make_shared<NamesNode>(config);
    addChildNode(names_);
    // Presets and salvos come from the same generator and configuration; only the name passed in
    // tells them apart.
    presets_ = presetNodeGeneratorInterface->generatePresetNode("PRESET", config);
    addChildNode(presets_);
    salvos_ = presetNodeGeneratorInterface->generatePresetNode("SALVO", config);
    addChildNode(salvos_);
    ports_ = std::make_shared<PortsNode>(config);
    addChildNode(ports_);

    // Initialised in a second round, when all six children exist and are attached, so the room's
    // getters already return every sibling while an init runs.
    settings_->init();
    xp_->init();
    names_->init();
    presets_->init();
    salvos_->init();
    ports_->init();
}

void RoomNameNode::loadBackDatabaseProperties()
{
    settings_->loadBackAssignLists();
    settings_->loadBackDatabaseProperties();
    presets_->loadBackPresetsFromDatabase();
    salvos_->loadBackPresetsFromDatabase();
    loadBackLocalDatabaseProperties();
}

void RoomNameNode::loadBackLocalDatabaseProperties()
{
    // Name is given the fixed title on every load, whatever was stored before, while Description
    // takes its text from its row.
    addProperty(name_);
    addProperty(description_);
    // Stores itself: the row says what the room is called.
    // A text is always taken; a failed store is logged by the container.
    (void)name_->setValue(kRouterRoomTitle);
    name_->setReadOnly(true);
    // No row, or one that cannot be read: the description stays empty.
    description_->load();
}

void RoomNameNode::updateSizePropertyValue()
{
    constexpr uint16_t kAllLayers = 0xFFFF;
    // With 24 sources and 16 destinations as the largest counts, the text is "24;16;".
    const String text =
        String::createFormattedString("%d;%d;", static_cast<int>(getSize(ROLE_SOURCE, kAllLayers)),
                                      static_cast<int>(getSize(ROLE_DESTINATION, kAllLayers)));
    // The length passed includes the terminating zero, as sizeof does for the initial value in
    // initProperties.
    if (size_->readValueFromString(text.data(), text.size() + 1) != BX3_OK) {
        // Wider than the list holds: the old size stays shown.
        PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(
            Log::Error, "CPU-XP", 0, "Room size %s not shown", text.data());
    }
}

uint16_t RoomNameNode::getSize(Role role, uint16_t layerMask) const
{
    // The result is a maximum, not a sum: 24 video sources and 32 audio sources give 32, since the
    // layers share the room's port numbers.
    unsigned largest = 0;
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        const LogicalCrosspoint* crosspoint = crosspoints_[t].get();
        // The presence flag is asked again because setLayerPresent can clear it after the
        // crosspoint was made. A mask of 0x0001 looks at layer 0 alone.
        if ((layerMask & (1u << t)) == 0 || crosspoint == nullptr ||
            !config_->isLayerPresent(static_cast<LayerType_t>(t))) {
            continue;
        }
        largest = std::max(largest, role == ROLE_SOURCE
                                        ? crosspoint->getSourcePortStatusPortCount()
                                        : crosspoint->getDestinationPortStatusPortCount());
    }
    return static_cast<uint16_t>(largest);
}

LogicalCrosspoint* RoomNameNode::getLogicalCrosspoint(LayerType_t layer) const
{
    // Null both for a type beyond the table and for a layer without a crosspoint. The pointer
    // stays owned by this node and ends with it.
    return layer < kLayerTypeCount ? crosspoints_[layer].get() : nullptr;
}
