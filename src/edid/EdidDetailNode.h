#pragma once

#include "edid/EdidType.h"
#include "objecttree/Bx3Node.h"
#include "objecttree/Method.h"

#include <memory>

class EdidManagement;
class EdidStorageReadInterface;
class PropertyBinary;
class PropertyBool;
class PropertyText;

// One EDID slot in the tree (/EDID/U/U1): the summary of its image, its
// bytes and its DisplayID section, all read-only. A user slot also takes
// new EDID bytes (setData, keeping its DisplayID) and a new DisplayID
// section (setDisplayId, keeping its EDID bytes) and stores them through
// the EDID management.
class EdidDetailNode : public Bx3Node
{
public:
    static constexpr unsigned kTextSize = 64;
    static constexpr unsigned kInfoSize = 256;
    // The DisplayID section without its tag and block checksum.
    static constexpr unsigned kDisplayIdSectionSize = 126;

    // management is used by the methods of a U node only; not owned.
    EdidDetailNode(EdidType::Type type, unsigned index, EdidStorageReadInterface* storage,
                   EdidManagement* management);
    ~EdidDetailNode() override;

    // Reads the slot again and sets every property; each tells its
    // subscribers only when its value changed. A slot that cannot be read
    // keeps the old values.
    void requestUpdate();
    using Bx3Node::requestUpdate;

private:
    class UserSlotMethod;
    class MethodSetData;
    class MethodSetDisplayId;

    const unsigned index_;
    EdidStorageReadInterface* storage_;  // not owned
    std::shared_ptr<PropertyBool> validity_;
    std::shared_ptr<PropertyText> manufacturer_;
    std::shared_ptr<PropertyText> preferredResolution_;
    std::shared_ptr<PropertyText> audioInfo_;
    std::shared_ptr<PropertyText> monitorName_;
    std::shared_ptr<PropertyText> info_;
    std::shared_ptr<PropertyBinary> data_;
    std::shared_ptr<PropertyBinary> displayId_;
};
