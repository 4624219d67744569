#pragma once

#include "objecttree/Method.h"
#include "routing/MultiLayerParentNode.h"
#include "routing/XPLayerNode.h"

// /MEDIA/XP: one switching node per layer of the room, and the four
// multi-layer methods, which only a room of type LINK would serve. The
// router room is FREE, so each of them refuses (7) and logs why.
class XPNode : public MultiLayerParentNode<XPLayerNode>
{
public:
    explicit XPNode(RoomConfig* config);
    ~XPNode() override;

protected:
    void internalInit() override;

private:
    class MultiLayerMethod;

    std::shared_ptr<MultiLayerMethod> methods_[4];
};
