/*
 * Builds the tree nodes for one EDID storage and passes write notices on to them. The constructor
 * reads the storage once, so whether a factory slot has a node is settled there; later writes only
 * refresh nodes that exist.
 */
#include "edid/EdidGroupNode.h"

#include "edid/Edid.h"
#include "edid/EdidDetailNode.h"
#include "edid/EdidStorageReadInterface.h"
#include "objecttree/PropertyInteger.h"

EdidGroupNode::EdidGroupNode(EdidType::Type type, EdidStorageReadInterface* storage,
                             EdidManagement* management)
    : Bx3Node(EdidType::getNameByType(type)),
      count_(std::make_shared<PropertyInteger>("EdidCount", 0))
{
    const unsigned slots = storage != nullptr ? storage->getEdidCount() : 0;
    // Null marks a slot without a node, so an index here is the storage slot and not the position
    // among the children.
    nodes_.assign(slots, nullptr);
    int made = 0;
    for (unsigned i = 0; i < slots; ++i) {
        const Edid* edid = storage->getEdid(i);
        // Only factory slots are left out; an empty slot of another kind still gets its node,
        // ready for a later write.
        if (type == EdidType::F && (edid == nullptr || !edid->isHeaderAndChecksumValid())) {
            continue;
        }
        auto node = std::make_shared<EdidDetailNode>(type, i, storage, management);
        nodes_[i] = node.get();
        addChildNode(node);
        ++made;
    }
    (void)count_->setValue(made);  // a plain integer: always taken
    count_->setManual("[<count_of_edids>] Count of EDIDs in this group");
    count_->setReadOnly(true);
    addProperty(count_);
}

EdidGroupNode::~EdidGroupNode() = default;

void EdidGroupNode::onEdidWrite(EdidStorageWriteInterface*, unsigned index)
{
    EdidDetailNode* node = getDetailNode(index);
    if (node != nullptr) {
        node->requestUpdate();
    }
}

EdidDetailNode* EdidGroupNode::getDetailNode(unsigned index) const
{
    return index < nodes_.size() ? nodes_[index] : nullptr;
}
