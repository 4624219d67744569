#pragma once

#include "objecttree/Bx3Node.h"

namespace Uid2 {

class MacAddressInterface;

// Node "MACADDRESS": the address as property "0" ("00:1A:2B:3C:4D:5E"),
// read-only. Without an address to show the node has no property.
class MacAddressNode : public Bx3Node
{
public:
    static constexpr const char* kName = "MACADDRESS";

    explicit MacAddressNode(const MacAddressInterface& address);
    ~MacAddressNode() override;
};

}  // namespace Uid2
