/*
 * Describes one tree change through stored node and property pointers that are read afresh on
 * every call, so both objects must still be alive whenever a getter runs.
 */
#include "protocol/NotificationRequest.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/Property.h"

// A null property leaves the node null too, so the request then counts as a node notification with
// a default-constructed path.
NotificationRequest::NotificationRequest(NotificationType requestType, Property* changed)
    : type_(requestType),
      node_(changed != nullptr ? changed->getParentNode() : nullptr),
      property_(changed)
{}

NotificationRequest::NotificationRequest(NotificationType requestType, Bx3Node* changed)
    : type_(requestType), node_(changed), property_(nullptr)
{}

NodePath NotificationRequest::getNodePath() const
{
    if (node_ == nullptr) {
        return NodePath();
    }
    NodePath path = node_->getPath();
    // The root's own path is its one empty name.
    if (path.getElementCount() == 1 && path.isNodeNameEmpty(0)) {
        return NodePath("/");
    }
    return path;
}

const char* NotificationRequest::getPropertyName() const
{
    // Node requests yield an empty string, never null.
    return property_ != nullptr ? property_->getName() : "";
}

bool NotificationRequest::isPropertyReadOnly() const
{
    return property_ != nullptr && property_->isReadOnly();
}

Bx3ErrorCodes_t NotificationRequest::getPropertyValue(std::string& text) const
{
    if (property_ == nullptr) {
        // Cleared so that a reused buffer cannot pass off an earlier value as this one.
        text.clear();
        return BX3_NOT_EXISTS;
    }
    return property_->getNoticeValueText(text);
}
