/*
 * Shows a test id as a read-only text on a node. The text is made once in the constructor, so
 * later changes to the id do not appear.
 */
#include "identity/uid2/EolTestNode.h"

#include "identity/uid2/EolTestInterface.h"
#include "identity/uid2/IdentityProperties.h"

namespace Uid2 {

EolTestNode::EolTestNode(const EolTestInterface& test) : Bx3Node(kName)
{
    char text[128] = {};
    test.getAsString(text, sizeof(text)).ignoreErrorCheck();  // formats a member: never fails
    addIdentityText(*this, "EolTestId", "[<eol_test_id>] End-of-line test id", text);
}

EolTestNode::~EolTestNode() = default;

}  // namespace Uid2
