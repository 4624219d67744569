#pragma once

#include "edid/EdidStorageWriteCallbackInterface.h"
#include "edid/EdidType.h"
#include "objecttree/Bx3Node.h"

#include <memory>
#include <vector>

class EdidDetailNode;
class EdidManagement;
class EdidStorageReadInterface;
class PropertyInteger;

// One kind of EDID memory in the tree (/EDID/F, D, U, E): a node per slot
// and "EdidCount". The factory group leaves out the slots that hold no
// valid image, so its numbers have gaps. Watching its store, it refreshes
// the node of every slot written.
class EdidGroupNode : public Bx3Node, public EdidStorageWriteCallbackInterface
{
public:
    // management goes to the nodes of a U group (their methods); not owned.
    EdidGroupNode(EdidType::Type type, EdidStorageReadInterface* storage,
                  EdidManagement* management);
    ~EdidGroupNode() override;

    void onEdidWrite(EdidStorageWriteInterface* writer, unsigned index) override;
    // Null for a slot without a node.
    EdidDetailNode* getDetailNode(unsigned index) const;

private:
    std::shared_ptr<PropertyInteger> count_;
    std::vector<EdidDetailNode*> nodes_;  // owned by the tree below this node
};
