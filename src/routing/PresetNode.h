#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/ObjectMethod.h"
#include "routing/RoomModel.h"

#include <list>
#include <memory>
#include <string>

class RoomConfig;

// /MEDIA/PRESET and /MEDIA/SALVO: the room's stored snapshots, one child
// (PresetNameNode) each, with "create", "delete" and "copy". A snapshot's
// name becomes a node name and a database path, so only names the node
// grammar allows are taken.
class PresetNode : public Bx3Node
{
public:
    // Longest snapshot name.
    static constexpr unsigned kMaxNameLength = 64;

    // "PRESET" holds presets, any other name salvos.
    PresetNode(const char* name, RoomConfig* config);
    ~PresetNode() override;

    // Adds the methods.
    void init();
    // The snapshots stored for this node.
    virtual void loadBackPresetsFromDatabase();
    [[nodiscard]] virtual Bx3ErrorCodes_t createPreset(const std::string& name,
                                                       const std::list<std::string>& layerNames);
    [[nodiscard]] virtual Bx3ErrorCodes_t deletePreset(const std::string& name);
    [[nodiscard]] virtual Bx3ErrorCodes_t copyPreset(const std::string& source,
                                                     const std::string& destination);

    // Letters, digits, "_" and "-", at most kMaxNameLength of them.
    static bool isValidName(const std::string& name);
    RoomModel::PresetType getKind() const { return kind_; }

private:
    [[nodiscard]] Bx3ErrorCodes_t createMethod(ArgumentList* arguments, char* result,
                                               unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t deleteMethod(ArgumentList* arguments, char* result,
                                               unsigned int size);
    [[nodiscard]] Bx3ErrorCodes_t copyMethod(ArgumentList* arguments, char* result,
                                             unsigned int size);

    RoomConfig* config_;
    RoomModel::PresetType kind_;
    std::shared_ptr<ObjectMethod<PresetNode>> create_;
    std::shared_ptr<ObjectMethod<PresetNode>> delete_;
    std::shared_ptr<ObjectMethod<PresetNode>> copy_;
};
