#pragma once

#include "routing/MultiLayerParentNode.h"
#include "routing/SettingsLayerNode.h"

// /MEDIA/SETTINGS (hidden): per layer, what the layer can do and the room's
// assign lists, whose application builds the room's logical ports and the
// nodes that depend on them.
class SettingsNode : public MultiLayerParentNode<SettingsLayerNode>
{
public:
    explicit SettingsNode(RoomConfig* config)
        : MultiLayerParentNode<SettingsLayerNode>("SETTINGS", config)
    {}

    // Every layer child in layer order.
    void loadBackAssignLists();
    // Nothing is stored for the router room's layers beyond the lists,
    // which are generated anew at every start.
    void loadBackDatabaseProperties() {}

protected:
    void internalInit() override { initLayerChildNodes(); }
};
