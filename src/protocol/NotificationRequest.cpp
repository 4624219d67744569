#include "protocol/NotificationRequest.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/Property.h"

NotificationRequest::NotificationRequest(NotificationType requestType, Property* changed)
    : type(requestType),
      node(changed != nullptr ? changed->getParentNode() : nullptr),
      property(changed)
{}

NotificationRequest::NotificationRequest(NotificationType requestType, Bx3Node* changed)
    : type(requestType), node(changed), property(nullptr)
{}

NodePath NotificationRequest::getNodePath() const
{
    if (node == nullptr) {
        return NodePath();
    }
    NodePath path = node->getPath();
    // The root's own path is its one empty name.
    if (path.getElementCount() == 1 && path.isNodeNameEmpty(0)) {
        return NodePath("/");
    }
    return path;
}

const char* NotificationRequest::getPropertyName() const
{
    return property != nullptr ? property->getName() : "";
}

bool NotificationRequest::isPropertyReadOnly() const
{
    return property != nullptr && property->isReadOnly();
}

Bx3ErrorCodes_t NotificationRequest::getPropertyValue(char* buffer, unsigned int size) const
{
    if (property == nullptr) {
        if (size != 0) {
            buffer[0] = '\0';
        }
        return BX3_NOT_EXISTS;
    }
    return property->writeValueToString(buffer, size);
}

Bx3ErrorCodes_t NotificationRequest::getPropertyValue(std::string& text) const
{
    if (property == nullptr) {
        text.clear();
        return BX3_NOT_EXISTS;
    }
    return property->getNoticeValueText(text);
}
