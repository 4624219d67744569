/*
 * Records a room's mute flags and connections as text lists, a source and a destination list per
 * layer, and applies them to the crosspoints again later. init() fills the lists from the live
 * state, from another snapshot or from the database; load() hands their texts to each layer's
 * LogicalCrosspoint, while save() and addLayer() write fresh texts through setTexts(). Those
 * writers share one order: read the live state, lock the lists, begin the transaction. The layer
 * mask and the properties_ slots have to change together. The node needs its parent before init(),
 * since the parent's name decides between preset and salvo.
 */
#include "routing/PresetNameNode.h"

#include "objecttree/ArgumentList.h"
#include "objecttree/Database.h"
#include "objecttree/Method.h"
#include "routing/CrosspointManagement.h"
#include "routing/Layer.h"
#include "routing/LogicalCrosspoint.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/RoomConfig.h"
#include "routing/RoomManagementLock.h"
#include "routing/RoomNameNode.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/RecursiveMutex.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char kOk[] = "Ok";
constexpr const char* kPresetContainer = "PRESET";

// One row per callable method. SnapshotMethod keeps a reference to its row, so the rows have to
// outlive the nodes, which the static table below ensures.
struct SnapshotMethodEntry
{
    const char* name;
    const char* manual;
    // A plain function pointer, so the lambdas in the table cannot capture anything; the node
    // comes in as a parameter.
    Bx3ErrorCodes_t (*run)(PresetNameNode&, const char* argument);
    // True keeps the method off a salvo: init() then adds it only under a PRESET parent.
    bool presetOnly;
};

// The constructor stores one object per row in methods_, which has four slots; a new row needs a
// larger array in the header as well.
const SnapshotMethodEntry kSnapshotMethods[] = {
    {"load", "[] Applies the saved data on the crosspoint",
     [](PresetNameNode& n, const char*) { return n.load(); }, false},
    {"addLayer", "[<layer_id>] Adds a layer to the preset.",
     [](PresetNameNode& n, const char* a) { return n.addLayer(a); }, false},
    {"deleteLayer", "[<layer_id>] Removes a layer from the preset.",
     [](PresetNameNode& n, const char* a) { return n.deleteLayer(a); }, false},
    {"save", "[] Saves the actual crosspoint state to the preset.",
     [](PresetNameNode& n, const char*) { return n.save(); }, true},
};

Log* presetLog()
{
    return PhysicalCrosspointManager::getInstance()->getSystemLogger();
}

// The name the list is stored and shown under, such as "VideoSource" for a layer named "Video".
// Changing how it is built would leave lists stored earlier under names that are no longer asked
// for.
std::string propertyName(LayerType_t layer, PresetNameNode::PropertyType type)
{
    return std::string(getLayerTypeNameP(layer)) +
           (type == PresetNameNode::SOURCE ? "Source" : "Destination");
}

// A list that cannot be read is a failure, never an empty list.
Bx3ErrorCodes_t listText(Property* property, std::string& text)
{
    // Cleared first, so that a missing list gives an empty text together with BX3_OK and nothing
    // is left over from an earlier use of the string.
    text.clear();
    return property != nullptr ? property->getValueText(text) : BX3_OK;
}

}  // namespace

// One method of a snapshot; its one argument may be empty.
class PresetNameNode::SnapshotMethod : public Method
{
public:
    SnapshotMethod(const SnapshotMethodEntry& entry, PresetNameNode* node)
        : Method(entry.name), entry_(entry), node_(node)
    {}

    bool isPresetOnly() const { return entry_.presetOnly; }
    // The same for every row, though "load" and "save" ignore the argument they are handed.
    unsigned int getArgumentCount() const override { return 1; }
    const char* getManual() const override { return entry_.manual; }
    [[nodiscard]] Bx3ErrorCodes_t call(ArgumentList* arguments, char* result,
                                       unsigned int size) override
    {
        // A missing argument list or element becomes "", so the row's function gets a valid string
        // in every case and can pass it on without a null check.
        const char* argument = arguments != nullptr ? arguments->getElement(0) : nullptr;
        const Bx3ErrorCodes_t code = entry_.run(*node_, argument != nullptr ? argument : "");
        // The text is written on success alone; after a failure the buffer is as the caller left
        // it and the returned code carries the answer. snprintf cuts the text to the buffer and
        // ends it with a null.
        if (code == BX3_OK && result != nullptr && size > 0) {
            std::snprintf(result, size, "%s", kOk);
        }
        return code;
    }

private:
    // Refers into kSnapshotMethods, not to a copy.
    const SnapshotMethodEntry& entry_;
    // Not owned: the node holds the method through methods_, and an owning pointer back would keep
    // both alive for ever.
    PresetNameNode* node_;
};

// The locks of a snapshot's lists of some layers, held for a scope, in layer
// order. A transaction that sets the lists begins after: a property's lock
// comes before the connection lock.
class PresetNameNode::ListLocks
{
public:
    // The bits of layers choose the layer types: 5 (binary 101) locks the lists of types 0 and 2.
    // Going up through the types, source before destination, gives every holder the same order, so
    // two of them cannot each wait for a lock the other has.
    ListLocks(const PresetNameNode& node, uint32_t layers)
    {
        for (unsigned t = 0; t < kLayerTypeCount; ++t) {
            if ((layers & (1u << t)) == 0) {
                continue;
            }
            for (const std::shared_ptr<ConfigProperty>& list : node.properties_[t]) {
                // A layer in the mask may have no lists; its empty slots are skipped and take no
                // place in held_.
                if (list != nullptr) {
                    held_[count_] = &list->getLock();
                    held_[count_++]->lock();
                }
            }
        }
    }
    // Unlocks in the reverse order of locking. The lists are held by plain pointers to their
    // locks, so none of the locked ones may be destroyed within the scope.
    ~ListLocks()
    {
        while (count_ > 0) {
            held_[--count_]->unlock();
        }
    }
    ListLocks(const ListLocks&) = delete;
    ListLocks& operator=(const ListLocks&) = delete;

private:
    // Room for both lists of every layer type, the most the constructor can lock.
    RecursiveMutex* held_[kLayerTypeCount * 2] = {};
    unsigned count_ = 0;
};

PresetNameNode::PresetNameNode(const char* name, RoomConfig* config, uint32_t layerMask)
    : Bx3Node(name), config_(config), layerMask_(layerMask)
{
    unsigned i = 0;
    // The methods are only made here. init() adds them to the node, because which ones apply
    // depends on the parent, and a node under construction has none yet.
    for (const SnapshotMethodEntry& entry : kSnapshotMethods) {
        methods_[i++] = std::make_shared<SnapshotMethod>(entry, this);
    }
}

PresetNameNode::~PresetNameNode() = default;

// Without a parent the answer is false, so a preset initialised before it is attached would get
// the salvo's manual and lack "save".
bool PresetNameNode::isPreset() const
{
    const Bx3Node* parent = getParent();
    return parent != nullptr && std::strcmp(parent->getName(), kPresetContainer) == 0;
}

// Null when there is no configuration, no room yet, or no crosspoint for the layer. It is looked
// up at each use and not kept, so callers have to test the result each time.
LogicalCrosspoint* PresetNameNode::crosspointOf(LayerType_t layer) const
{
    RoomNameNode* room = config_ != nullptr ? config_->getRoom() : nullptr;
    return room != nullptr ? room->getLogicalCrosspoint(layer) : nullptr;
}

// Null for a layer or type out of range and also for a layer without lists. init() relies on the
// latter to find out which layers a copied snapshot has.
PresetNameNode::ConfigProperty* PresetNameNode::getPresetConfigProperty(LayerType_t layer,
                                                                        PropertyType type) const
{
    return layer < kLayerTypeCount && type <= DESTINATION ? properties_[layer][type].get()
                                                          : nullptr;
}

// One item per source port in the crosspoint's own order: three ports with the second muted give
// "u;m;u;". A port that represents no physical port counts as unmuted, which keeps the later items
// in their positions.
std::string PresetNameNode::buildSourceText(const LogicalCrosspoint& crosspoint)
{
    std::string text;
    for (const LogicalPort* port : crosspoint.getSourceLogicalPorts()) {
        const PhysicalPort* physical = port->getRepresentedPhysicalPort();
        text += physical != nullptr && physical->isMuted(ROLE_SOURCE) ? "m;" : "u;";
    }
    return text;
}

std::string PresetNameNode::buildDestinationText(const LogicalCrosspoint& crosspoint)
{
    // The room's identifiers of the sources are looked up under the lock.
    LockGuard guard(roommgm_lock);
    std::string text;
    const PhysicalCrosspoint* physicalCrosspoint =
        PhysicalCrosspointManager::getInstance()->getPhysicalCrosspoint(
            crosspoint.getLayer()->getLayerType());
    // Each item is the mute letter, then the connected sources, then ";". An unmuted destination
    // fed by I2 gives "uI2;", a muted one without a source "m0;", and one fed by I1 and I3
    // "uI1,I3;".
    for (const LogicalPort* port : crosspoint.getDestinationLogicalPorts()) {
        const PhysicalPort* physical = port->getRepresentedPhysicalPort();
        text += physical != nullptr && physical->isMuted(ROLE_DESTINATION) ? "m" : "u";
        std::string sources;
        if (physical != nullptr && physicalCrosspoint != nullptr) {
            for (const PhysicalPort* source :
                 physicalCrosspoint->getSourcesConnectedToPort(physical)) {
                // The physical source is translated to this room's own port identifier; a source
                // that the room's crosspoint does not know is recorded as "EE".
                const LogicalPort* own =
                    crosspoint.getLogicalPortByPhyIOPort(source->toPhyIOPort());
                sources += (sources.empty() ? "" : ",");
                sources += own != nullptr ? own->getPortId() : "EE";
            }
        }
        // "0" stands for no source, so an item is never just the mute letter. A destination
        // without a physical port ends up as "u0;".
        text += (sources.empty() ? "0" : sources) + ";";
    }
    return text;
}

// Fills the layer's two slots and makes the lists visible on the node, but gives them no value:
// setTexts() or loadFromDatabase() has to follow. Without a crosspoint the lists start with no
// items, and the text they are given later sets their count.
void PresetNameNode::addLayerProperties(LayerType_t layer)
{
    const LogicalCrosspoint* crosspoint = crosspointOf(layer);
    const unsigned sources = crosspoint != nullptr ? crosspoint->getSourceLogicalPortCount() : 0;
    const unsigned destinations =
        crosspoint != nullptr ? crosspoint->getDestinationLogicalPortCount() : 0;
    properties_[layer][SOURCE] = std::make_shared<ConfigProperty>(
        propertyName(layer, SOURCE).c_str(), sources, kSourceItemWidth);
    properties_[layer][DESTINATION] = std::make_shared<ConfigProperty>(
        propertyName(layer, DESTINATION).c_str(), destinations, kDestinationItemWidth);
    // The row is handed over before anything reads or writes the list. Zero means the row is not
    // known, and the lists then find it by path.
    if (nodeRow_ != 0) {
        properties_[layer][SOURCE]->useNodeRow(nodeRow_);
        properties_[layer][DESTINATION]->useNodeRow(nodeRow_);
    }
    addProperty(properties_[layer][SOURCE]);
    addProperty(properties_[layer][DESTINATION]);
}

// Both texts stay empty when the layer has no crosspoint. Reading the connections takes
// roommgm_lock, so this must not be called with a transaction open.
PresetNameNode::LayerTexts PresetNameNode::currentTexts(LayerType_t layer) const
{
    LayerTexts texts;
    const LogicalCrosspoint* crosspoint = crosspointOf(layer);
    if (crosspoint != nullptr) {
        texts.source = buildSourceText(*crosspoint);
        texts.destination = buildDestinationText(*crosspoint);
    }
    return texts;
}

// Expects the caller to hold a transaction. The two texts are written one after the other, and a
// refusal of the second leaves the first already written; only the caller's rollback keeps the
// pair consistent.
Bx3ErrorCodes_t PresetNameNode::setTexts(LayerType_t layer, const LayerTexts& texts)
{
    ConfigProperty* source = properties_[layer][SOURCE].get();
    ConfigProperty* destination = properties_[layer][DESTINATION].get();
    // Both slots are tested before either list is touched, so a layer without lists changes
    // nothing.
    if (source == nullptr || destination == nullptr) {
        return BX3_NOT_EXISTS;
    }
    const Bx3ErrorCodes_t result =
        source->readValueFromString(texts.source.c_str(), ConfigProperty::kStoredTextSize);
    if (result != BX3_OK) {
        return result;
    }
    return destination->readValueFromString(texts.destination.c_str(),
                                            ConfigProperty::kStoredTextSize);
}

// Needs addLayerProperties() first, as the slots are used without a null test. A list that fails
// to load is logged and stays on the node, and the other one is still tried.
void PresetNameNode::loadFromDatabase(LayerType_t layer)
{
    for (const std::shared_ptr<ConfigProperty>& property : properties_[layer]) {
        if (property->load() != BX3_OK) {
            presetLog()->log(Log::Error, "CPU-XP", 0,
                             "Failed to load back preset property from db (%s)(%s)",
                             config_->getRoomName().data(), getName());
        }
    }
}

bool PresetNameNode::init(PropertyDataSource source, const PresetNameNode* copyOf)
{
    setManual(isPreset() ? "A preset for this room" : "A salvo for this room");
    // Runs once the node is attached, so that isPreset() can tell the two kinds apart.
    for (const std::shared_ptr<SnapshotMethod>& method : methods_) {
        if (isPreset() || !method->isPresetOnly()) {
            addMethod(method);
        }
    }
    // Nothing is written on this path, so it needs no transaction. A stored layer the room has no
    // crosspoint for gets no lists, but its mask bit stays. Lists that fail to load do not change
    // the answer, which is true here in every case.
    if (source == FROM_DATABASE) {
        for (unsigned t = 0; t < kLayerTypeCount; ++t) {
            const LayerType_t layer = static_cast<LayerType_t>(t);
            if ((layerMask_ & (1u << t)) != 0 && crosspointOf(layer) != nullptr) {
                addLayerProperties(layer);
                loadFromDatabase(layer);
            }
        }
        return true;
    }
    // The state is read before the transaction: the switching lock comes
    // before the connection lock.
    LayerTexts texts[kLayerTypeCount];
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        if (source == FROM_CURRENT_STATE && (layerMask_ & (1u << t)) != 0) {
            texts[t] = currentTexts(static_cast<LayerType_t>(t));
        } else if (source == FROM_COPY && copyOf != nullptr) {
            const LayerType_t layer = static_cast<LayerType_t>(t);
            // An unreadable list ends the copy before any list of the new snapshot is made, so it
            // cannot be stored as an empty one. A layer the original lacks gives empty texts here
            // and is passed over further down.
            if (listText(copyOf->getPresetConfigProperty(layer, SOURCE), texts[t].source) !=
                    BX3_OK ||
                listText(copyOf->getPresetConfigProperty(layer, DESTINATION),
                         texts[t].destination) != BX3_OK) {
                return false;
            }
        }
    }
    // The node lock, the lists' locks, then the connection lock: the lists
    // are made, added and locked before the transaction begins.
    LockGuard nodeGuard(getNodeLock());
    // The layers that get lists in this call; only these are locked and written below.
    uint32_t made = 0;
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        const LayerType_t layer = static_cast<LayerType_t>(t);
        if (source == FROM_COPY) {
            ConfigProperty* sourceList =
                copyOf != nullptr ? copyOf->getPresetConfigProperty(layer, SOURCE) : nullptr;
            ConfigProperty* destinationList =
                copyOf != nullptr ? copyOf->getPresetConfigProperty(layer, DESTINATION) : nullptr;
            // Only layers with both lists in the original are copied.
            if (sourceList == nullptr || destinationList == nullptr) {
                continue;
            }
            // A copy builds its mask from what it finds: starting from 0, an original with lists
            // for types 0 and 2 leaves 5.
            layerMask_ |= 1u << t;
        } else if ((layerMask_ & (1u << t)) == 0) {
            continue;
        }
        addLayerProperties(layer);
        made |= 1u << t;
    }
    // Declared before the transaction on purpose: destructors run in reverse, so the transaction
    // ends first and the lists are unlocked after it.
    ListLocks lists(*this, made);
    Database::Transaction transaction(CrosspointManagement::getDatabase());
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        // Leaving without a commit drops the layers already written too, so a snapshot is stored
        // whole or not at all.
        if ((made & (1u << t)) != 0 && setTexts(static_cast<LayerType_t>(t), texts[t]) != BX3_OK) {
            return false;
        }
    }
    return transaction.commit() == 0;
}

// Applies the layers one by one with no rollback between them: when one fails, the others are
// still switched. Layers outside the mask or without a crosspoint are passed over and do not count
// as failures.
Bx3ErrorCodes_t PresetNameNode::load()
{
    Bx3ErrorCodes_t result = BX3_OK;
    const bool preset = isPreset();
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        const LayerType_t layer = static_cast<LayerType_t>(t);
        LogicalCrosspoint* crosspoint = crosspointOf(layer);
        if ((layerMask_ & (1u << t)) == 0 || crosspoint == nullptr) {
            continue;
        }
        std::string sources;
        std::string destinations;
        Bx3ErrorCodes_t code = listText(properties_[layer][SOURCE].get(), sources);
        if (code == BX3_OK) {
            code = listText(properties_[layer][DESTINATION].get(), destinations);
        }
        // Every layer is tried; the last failure is the answer.
        if (code == BX3_OK) {
            code = preset ? crosspoint->setPreset(sources.c_str(), destinations.c_str(), true)
                          : crosspoint->setSalvo(sources.c_str(), destinations.c_str());
        }
        // If types 0 and 2 both fail, the code of type 2 is returned; a success after a failure
        // does not clear it.
        if (code != BX3_OK) {
            result = code;
        }
    }
    return result;
}

Bx3ErrorCodes_t PresetNameNode::save()
{
    // No switching command changes the state between the layers recorded.
    LockGuard guard(roommgm_lock);
    // Read before the transaction: a crosspoint's mutex comes before the
    // connection lock; and so do the lists' locks.
    LayerTexts texts[kLayerTypeCount];
    uint32_t recorded = 0;
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        const LayerType_t layer = static_cast<LayerType_t>(t);
        // A layer without a crosspoint is left out of recorded, so its stored lists keep their old
        // content instead of being overwritten with empty texts.
        if ((layerMask_ & (1u << t)) != 0 && crosspointOf(layer) != nullptr) {
            texts[t] = currentTexts(layer);
            recorded |= 1u << t;
        }
    }
    ListLocks lists(*this, recorded);
    Database::Transaction transaction(CrosspointManagement::getDatabase());
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        if ((recorded & (1u << t)) == 0) {
            continue;
        }
        const Bx3ErrorCodes_t code = setTexts(static_cast<LayerType_t>(t), texts[t]);
        if (code != BX3_OK) {
            return code;  // rolled back
        }
    }
    return transaction.commit() == 0 ? BX3_OK : BX3_INTERNAL_ERROR;
}

Bx3ErrorCodes_t PresetNameNode::addLayer(const char* layerName)
{
    // The node lock comes before the connection lock.
    LockGuard nodeGuard(getNodeLock());
    // Looked up under the node lock, as are the tests that follow, so that two calls for the same
    // layer cannot both find its bit clear and add the lists twice.
    const LayerType_t layer = Layer::getLayerID(layerName);
    if (layer == LAYER_NONE) {
        return BX3_INVALID_VALUE;
    }
    if ((layerMask_ & (1u << layer)) != 0) {
        return BX3_ALREADY_EXISTS;
    }
    // The layer has to exist in the room now, since its present state is what gets recorded.
    if (config_ == nullptr || !config_->isLayerPresent(layer) || crosspointOf(layer) == nullptr) {
        return BX3_NOT_EXISTS;
    }
    const LayerTexts texts = currentTexts(layer);
    layerMask_ |= 1u << layer;
    addLayerProperties(layer);
    // Only the new layer's lists are locked; the other layers are not written. For type 2 the mask
    // is 4.
    ListLocks lists(*this, 1u << layer);
    Database::Transaction transaction(CrosspointManagement::getDatabase());
    const Bx3ErrorCodes_t code = setTexts(layer, texts);
    if (code != BX3_OK) {
        return code;
    }
    return transaction.commit() == 0 ? BX3_OK : BX3_INTERNAL_ERROR;
}

Bx3ErrorCodes_t PresetNameNode::deleteLayer(const char* layerName)
{
    // The node lock comes before the connection lock.
    LockGuard nodeGuard(getNodeLock());
    const LayerType_t layer = Layer::getLayerID(layerName);
    if (layer == LAYER_NONE) {
        return BX3_INVALID_VALUE;
    }
    if ((layerMask_ & (1u << layer)) == 0) {
        return BX3_NOT_EXISTS;
    }
    // Clears one bit and keeps the others: a mask of 5 without type 0 becomes 4.
    layerMask_ &= ~(1u << layer);
    Database::Transaction transaction(CrosspointManagement::getDatabase());
    for (std::shared_ptr<ConfigProperty>& property : properties_[layer]) {
        if (property == nullptr) {
            return BX3_NOT_EXISTS;
        }
        // Removes the stored value, inside the transaction; the list object itself is dropped
        // below.
        const int removed = property->remove();
        if (removed != BX3_OK) {
            return static_cast<Bx3ErrorCodes_t>(removed);
        }
        removeProperty(property);
        // The node and this slot each hold the list, so both have to let go. An empty slot is also
        // how getPresetConfigProperty() reports that the layer is gone.
        property.reset();
    }
    return transaction.commit() == 0 ? BX3_OK : BX3_INTERNAL_ERROR;
}
