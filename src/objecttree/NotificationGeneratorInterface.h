#pragma once

class Bx3Node;
class Property;
class ProtocolClient;

// What a change notification reports.
enum NotificationType : unsigned int {
    NOTIFICATION_NONE = 0,
    NOTIFICATION_CHG = 1,  // a property value changed
    NOTIFICATION_NEW = 2,  // a node or property was created
    NOTIFICATION_DEL = 3,  // a node or property was deleted
};

// The tree's view of the notification generator, which the protocol layer
// implements and installs (Bx3Node::setNotificationGenerator). The tree
// calls it only for nodes that somebody opened; the generator may read the
// property's name and value during the call.
class NotificationGeneratorInterface
{
public:
    virtual ~NotificationGeneratorInterface() = default;

    virtual void addPropertyNotification(NotificationType type, Property* property) = 0;
    virtual void addNodeCreatedNotification(Bx3Node* node) = 0;
    virtual void addNodeDeletedNotification(Bx3Node* node) = 0;
    virtual void addSubscriber(ProtocolClient* client, const char* path) = 0;
    virtual void removeSubscriber(ProtocolClient* client, const char* path) = 0;
    virtual void removeClient(ProtocolClient* client) = 0;
    // Drops the subscriptions at and below the node, while it is attached.
    virtual void removeNode(Bx3Node* node) = 0;
};
