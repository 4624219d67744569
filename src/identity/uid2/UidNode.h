#pragma once

#include "objecttree/Bx3Node.h"

namespace Uid2 {

class Uid;

// Node "UID": the head of a record as read-only texts (UidVersion,
// ProductName, ManufacturerName, PartNumber, SerialNumber, HwVersion), read
// once here. A record that is not valid shows "Invalid UID Content" in all
// six; a getter that fails on a valid record shows its value's zero form.
class UidNode : public Bx3Node
{
public:
    static constexpr const char* kName = "UID";
    static constexpr const char* kManufacturerName = "Brennix";
    static constexpr const char* kInvalidContent = "Invalid UID Content";

    UidNode(const Uid* record, const char* productName);
    ~UidNode() override;
};

}  // namespace Uid2
