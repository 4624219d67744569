#pragma once

#include "objecttree/Bx3Node.h"

namespace Uid2 {

class AddonBoardInterface;

// One add-on board of a record, under the name its board list gives it:
// PartNumber, SerialNumber, HwVersion and its display name (Name), all
// read-only. A part that cannot be read shows its value's zero form.
class AddonBoardNode : public Bx3Node
{
public:
    AddonBoardNode(const char* name, const AddonBoardInterface& board, const char* displayName);
    ~AddonBoardNode() override;
};

}  // namespace Uid2
