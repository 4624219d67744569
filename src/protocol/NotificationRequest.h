#pragma once

#include "objecttree/NodePath.h"
#include "objecttree/NotificationGeneratorInterface.h"
#include "runtime/Bx3ErrorCodes.h"

#include <string>

class Bx3Node;
class Property;

// One change of the tree, from which a protocol writes its notification
// text: a property changed, or a node or property was created or deleted.
class NotificationRequest
{
public:
    // The node is the property's parent.
    NotificationRequest(NotificationType type, Property* property);
    NotificationRequest(NotificationType type, Bx3Node* node);

    NotificationType getType() const { return type_; }
    bool isPropertyNotification() const { return property_ != nullptr; }
    Bx3Node* getNode() const { return node_; }
    Property* getProperty() const { return property_; }

    // The node's path; the root is "/", the form in which clients open it
    // and in which replies name it.
    NodePath getNodePath() const;
    const char* getPropertyName() const;
    bool isPropertyReadOnly() const;
    // The whole value text, however long, as a notice carries it.
    [[nodiscard]] Bx3ErrorCodes_t getPropertyValue(std::string& text) const;

private:
    NotificationType type_;
    Bx3Node* node_;
    Property* property_;
};
