#pragma once

#include "boards/CrosspointReloadInterface.h"

// The routing engine's physical crosspoints as the boards' reload target:
// the layer's crosspoint of PhysicalCrosspointManager reloads the inputs.
// The builds that route install it once their crosspoints exist.
class PhysicalCrosspointReload : public CrosspointReloadInterface
{
public:
    // False when the layer has no crosspoint.
    [[nodiscard]] bool reload(LayerType_t layer, unsigned short first,
                              unsigned short last) override;
};
