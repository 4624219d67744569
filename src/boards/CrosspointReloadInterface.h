#pragma once

#include "routing/LayerType.h"

// Switches a layer's input ports first..last off and connects the layer's
// stored crosspoint state again, after the hardware behind those ports
// changed. The composition root fills it in once the stored state exists.
class CrosspointReloadInterface
{
public:
    virtual ~CrosspointReloadInterface() = default;
    [[nodiscard]] virtual bool reload(LayerType_t layer, unsigned short first,
                                      unsigned short last) = 0;
};
