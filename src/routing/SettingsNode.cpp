/*
 * Has each existing settings layer load its assign lists, in ascending layer-type order.
 */
#include "routing/SettingsNode.h"

void SettingsNode::loadBackAssignLists()
{
    for (unsigned t = 0; t < kLayerTypeCount; ++t) {
        SettingsLayerNode* layer = getLayer(static_cast<LayerType_t>(t));
        if (layer != nullptr) {
            layer->loadBackAssignLists();
        }
    }
}
