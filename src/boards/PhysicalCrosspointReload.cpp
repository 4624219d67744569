/*
 * Looks the layer's crosspoint up afresh for each reload and passes the input range on, keeping no
 * pointer between calls.
 */
#include "boards/PhysicalCrosspointReload.h"

#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"

bool PhysicalCrosspointReload::reload(LayerType_t layer, unsigned short first, unsigned short last)
{
    PhysicalCrosspoint* crosspoint =
        PhysicalCrosspointManager::getInstance()->getPhysicalCrosspoint(layer);
    return crosspoint != nullptr && crosspoint->reload(first, last);
}
