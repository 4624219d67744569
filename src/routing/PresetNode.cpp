/*
 * Manages the named snapshots of a room as child nodes and answers the "create", "delete" and
 * "copy" calls. Each call's single text argument is cut at commas and passed to createPreset(),
 * deletePreset() or copyPreset(), which check the names and keep the child nodes in step with the
 * stored rows. At start-up loadBackPresetsFromDatabase() rebuilds the children from those rows. A
 * new child is always attached before its init(), because it learns from its parent whether it is
 * a preset or a salvo.
 */
#include "routing/PresetNode.h"

#include "objecttree/ArgumentList.h"
#include "routing/Layer.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/PresetNameNode.h"
#include "routing/RoomConfig.h"
#include "runtime/Log.h"
#include "runtime/TextFunctions.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// The runtime's cutting: an empty piece makes the rest one piece.
std::list<std::string> pieces(const char* text)
{
    // A null text is taken as an empty one. The pieces are copied into std::string, so they do not
    // depend on the runtime's own string type afterwards.
    std::list<std::string> result;
    for (const String& piece : explodeString(String(text != nullptr ? text : ""), ',')) {
        result.emplace_back(piece.data());
    }
    return result;
}

// Never returns null, which matters because the callers build a std::string from it.
const char* firstArgument(ArgumentList* arguments)
{
    const char* text = arguments != nullptr ? arguments->getElement(0) : nullptr;
    return text != nullptr ? text : "";
}

// Called first in each method, so that the caller's buffer holds an empty string and no older text
// on every way out.
void clearResult(char* result, unsigned int size)
{
    if (result != nullptr && size > 0) {
        result[0] = '\0';
    }
}

}  // namespace

// The kind is fixed by the node's own name and selects the stored rows. PresetNameNode compares
// its parent's name with the same word, so both places have to change together.
PresetNode::PresetNode(const char* name, RoomConfig* config)
    : Bx3Node(name),
      config_(config),
      kind_(std::strcmp(name, "PRESET") == 0 ? RoomModel::PRESET : RoomModel::SALVO),
      create_(
          std::make_shared<ObjectMethod<PresetNode>>("create", this, &PresetNode::createMethod, 1)),
      delete_(
          std::make_shared<ObjectMethod<PresetNode>>("delete", this, &PresetNode::deleteMethod, 1)),
      copy_(std::make_shared<ObjectMethod<PresetNode>>("copy", this, &PresetNode::copyMethod, 1))
{
    create_->setManual(
        "[<name_of_preset> \",\" 1*[<layer_name> \",\"]] It creates a new empty "
        "preset/salvo");
    delete_->setManual("[<name_of_preset>] It deletes a preset/salvo");
    copy_->setManual(
        "[<name_of_source_preset> \",\" <name_of_destination_preset>] It duplicates "
        "a presets/salvo (1st parameter is the source, 2nd is the destination)");
}

PresetNode::~PresetNode() = default;

void PresetNode::init()
{
    addMethod(create_);
    addMethod(delete_);
    addMethod(copy_);
}

// "Movie_1" passes; "", "a/b" and "a b" do not. 64 characters are still taken, 65 are refused.
bool PresetNode::isValidName(const std::string& name)
{
    if (name.empty() || name.size() > kMaxNameLength) {
        return false;
    }
    for (const char c : name) {
        // The cast is needed because isalnum() is undefined for negative values, which a plain
        // char can have for bytes above 127.
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '-') {
            return false;
        }
    }
    return true;
}

Bx3ErrorCodes_t PresetNode::createMethod(ArgumentList* arguments, char* result, unsigned int size)
{
    clearResult(result, size);
    std::list<std::string> parts = pieces(firstArgument(arguments));
    // A name and at least one layer are required: "movie,VIDEO" goes on, "movie" alone is refused.
    if (parts.size() < 2) {
        return BX3_INVALID_VALUE;
    }
    // Copied before pop_front(), which destroys the element; what remains in parts are the layer
    // names.
    const std::string name = parts.front();
    parts.pop_front();
    return createPreset(name, parts);
}

Bx3ErrorCodes_t PresetNode::deleteMethod(ArgumentList* arguments, char* result, unsigned int size)
{
    clearResult(result, size);
    // The whole argument is the name; it is not cut at commas.
    return deletePreset(firstArgument(arguments));
}

Bx3ErrorCodes_t PresetNode::copyMethod(ArgumentList* arguments, char* result, unsigned int size)
{
    clearResult(result, size);
    const std::list<std::string> parts = pieces(firstArgument(arguments));
    // Exactly a source and a destination: "a,b" is taken, "a" and "a,b,c" are refused.
    if (parts.size() != 2) {
        return BX3_INVALID_VALUE;
    }
    return copyPreset(parts.front(), parts.back());
}

Bx3ErrorCodes_t PresetNode::createPreset(const std::string& name,
                                         const std::list<std::string>& layerNames)
{
    // The name becomes a node name and a database path.
    if (!isValidName(name)) {
        return BX3_INVALID_VALUE;
    }
    if (getChildNode(name.c_str()) != nullptr) {
        return BX3_ALREADY_EXISTS;
    }
    uint32_t mask = 0;
    for (const std::string& layerName : layerNames) {
        const LayerType_t layer = Layer::getLayerID(layerName.c_str());
        // An unknown or unavailable layer is passed over without an error, and a repeated one sets
        // the same bit again. If none is left, the mask is 0 and the snapshot is made without
        // lists.
        if (layer != LAYER_NONE && config_->isLayerAvailable(layer)) {
            mask |= 1u << layer;
        }
    }
    auto snapshot = std::make_shared<PresetNameNode>(name.c_str(), config_, mask);
    // Attached first, as init() asks for the parent; a failed init() takes the child out again, so
    // the name is free for another try.
    addChildNode(snapshot);
    if (!snapshot->init(PresetNameNode::FROM_CURRENT_STATE)) {
        removeChildNode(snapshot);
        return BX3_INTERNAL_ERROR;
    }
    return BX3_OK;
}

Bx3ErrorCodes_t PresetNode::deletePreset(const std::string& name)
{
    std::shared_ptr<Bx3Node> snapshot = getChildNode(name.c_str());
    if (snapshot == nullptr) {
        return BX3_NOT_EXISTS;
    }
    RoomModel* model = config_->getModel();
    // The rows go first. If that fails the child stays, so a snapshot still in the database does
    // not vanish from the tree until the next start.
    if (model == nullptr || !model->deletePresetFromDatabase(kind_, name.c_str())) {
        return BX3_INTERNAL_ERROR;
    }
    removeChildNode(snapshot);
    return BX3_OK;
}

Bx3ErrorCodes_t PresetNode::copyPreset(const std::string& source, const std::string& destination)
{
    std::shared_ptr<Bx3Node> original = getChildNode(source.c_str());
    if (original == nullptr) {
        return BX3_NOT_EXISTS;
    }
    if (!isValidName(destination)) {
        return BX3_INVALID_VALUE;
    }
    if (getChildNode(destination.c_str()) != nullptr) {
        return BX3_ALREADY_EXISTS;
    }
    // The mask starts at 0 because init() sets the bits from the lists it finds in the original.
    auto copy = std::make_shared<PresetNameNode>(destination.c_str(), config_, 0);
    addChildNode(copy);
    if (!copy->init(PresetNameNode::FROM_COPY,
                    dynamic_cast<const PresetNameNode*>(original.get()))) {
        removeChildNode(copy);
        return BX3_INTERNAL_ERROR;
    }
    return BX3_OK;
}

void PresetNode::loadBackPresetsFromDatabase()
{
    RoomModel* model = config_->getModel();
    std::vector<RoomModel::StoredPreset> stored;
    // A missing model and a failed read are treated alike: the error is logged and no child is
    // added.
    if (model == nullptr || !model->getStoredPresets(kind_, stored)) {
        PhysicalCrosspointManager::getInstance()->getSystemLogger()->log(
            Log::Error, "CPU-XP", 0, "Failed to read preset names from database!");
        return;
    }
    // Each snapshot gets its row as read, so its lists are read by key and
    // none is looked up by path.
    for (const RoomModel::StoredPreset& preset : stored) {
        auto snapshot =
            std::make_shared<PresetNameNode>(preset.name.c_str(), config_, preset.layers);
        // Has to come before init(), which makes the lists and hands them the row as it does so.
        snapshot->useNodeRow(preset.nodeId);
        addChildNode(snapshot);
        // The result can be ignored: with FROM_DATABASE init() returns true in every case and logs
        // the lists it could not read.
        snapshot->init(PresetNameNode::FROM_DATABASE);
    }
}
