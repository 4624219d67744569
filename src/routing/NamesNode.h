#pragma once

#include "routing/MultiLayerParentNode.h"
#include "routing/NamesLayerNode.h"

// /MEDIA/NAMES: the ports' display names, one child per layer.
class NamesNode : public MultiLayerParentNode<NamesLayerNode>
{
public:
    explicit NamesNode(RoomConfig* config) : MultiLayerParentNode<NamesLayerNode>("NAMES", config)
    {}

protected:
    void internalInit() override { initLayerChildNodes(); }
};
