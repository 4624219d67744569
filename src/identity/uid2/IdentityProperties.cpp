/*
 * Builds a read-only text property, adds it to a node and also returns it to the caller.
 */
#include "identity/uid2/IdentityProperties.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/PropertyText.h"

namespace Uid2 {

std::shared_ptr<PropertyText> addIdentityText(Bx3Node& node, const char* name, const char* manual,
                                              const std::string& value)
{
    auto property = std::make_shared<PropertyText>(name, value.c_str(), kIdentityTextLength);
    property->setManual(manual);
    property->setReadOnly(true);
    // Added last, so the node receives the property already read-only and with its manual.
    node.addProperty(property);
    return property;
}

}  // namespace Uid2
