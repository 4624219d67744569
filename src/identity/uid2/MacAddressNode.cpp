/*
 * Formats a MAC address once, at construction, into a read-only text on a node.
 */
#include "identity/uid2/MacAddressNode.h"

#include "identity/uid2/IdentityProperties.h"
#include "identity/uid2/MacAddressInterface.h"

#include <cstdio>

namespace Uid2 {

MacAddressNode::MacAddressNode(const MacAddressInterface& address) : Bx3Node(kName)
{
    unsigned char raw[MacAddressInterface::kSize] = {};
    if (address.getRaw(raw).hasError()) {
        return;
    }
    // Six pairs of digits, five colons and the terminator: 12 + 5 + 1 = 18.
    char text[18];
    snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", raw[0], raw[1], raw[2], raw[3],
             raw[4], raw[5]);
    addIdentityText(*this, "0", "[<mac_address>] MAC Address", text);
}

MacAddressNode::~MacAddressNode() = default;

}  // namespace Uid2
