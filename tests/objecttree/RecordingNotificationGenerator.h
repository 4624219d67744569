/*
 * Records the notifications that a node tree sends out, so that tests can compare them with an
 * expected list. The recorder turns each reported property or node into plain strings at once, and
 * the records stay valid after the object is gone. A scope object installs the recorder in
 * Bx3Node's global generator slot and puts the former one back at its end. A mutex guards the
 * recorded lists, and readers get copies.
 */
#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/NotificationGeneratorInterface.h"
#include "objecttree/Property.h"

#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// Stands in for the protocol's generator: records what the tree reports,
// with the path and value as they are at the time of the call.
class RecordingNotificationGenerator : public NotificationGeneratorInterface
{
public:
    struct Notification
    {
        NotificationType type;
        std::string path;  // the node's full path
        std::string name;  // the property's name, empty for a node
        std::string value;

        bool operator==(const Notification& other) const
        {
            return type == other.type && path == other.path && name == other.name &&
                   value == other.value;
        }
    };

    void addPropertyNotification(NotificationType type, Property* property) override
    {
        // The path stays empty for a property that sits on no node.
        Notification notification{type, "", property->getName(), ""};
        if (property->getParentNode() != nullptr) {
            notification.path = property->getParentNode()->getPath().getFullPath().data();
        }
        // The value is read before record() takes the mutex, so the property's own code does not
        // run under the lock here.
        EXPECT_EQ(property->getValueText(notification.value), BX3_OK);
        record(notification);
    }
    void addNodeCreatedNotification(Bx3Node* node) override
    {
        record({NOTIFICATION_NEW, node->getPath().getFullPath().data(), "", ""});
    }
    void addNodeDeletedNotification(Bx3Node* node) override
    {
        record({NOTIFICATION_DEL, node->getPath().getFullPath().data(), "", ""});
    }
    // Subscriptions are ignored: events are recorded whether or not a client asked for them.
    void addSubscriber(ProtocolClient*, const char*) override {}
    void removeSubscriber(ProtocolClient*, const char*) override {}
    void removeClient(ProtocolClient*) override {}
    void removeNode(Bx3Node* node) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // Removed nodes go to a list of their own, so they do not show up when a test compares
        // notifications().
        removedNodes_.push_back(node->getPath().getFullPath().data());
    }

    std::vector<Notification> notifications() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return notifications_;
    }
    std::vector<std::string> removedNodes() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return removedNodes_;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        notifications_.clear();
        removedNodes_.clear();
    }

private:
    // Takes the mutex itself. Callers must not hold it, since a std::mutex cannot be locked twice
    // by the same thread.
    void record(const Notification& notification)
    {
        std::lock_guard<std::mutex> guard(mutex_);
        notifications_.push_back(notification);
    }

    mutable std::mutex mutex_;
    std::vector<Notification> notifications_;
    std::vector<std::string> removedNodes_;
};

// Installs a recorder as the tree's generator for one scope.
class ScopedRecordingGenerator
{
public:
    // The former generator is saved in the initialiser, before the body replaces it.
    ScopedRecordingGenerator() : previous_(Bx3Node::getNotificationGenerator())
    {
        Bx3Node::setNotificationGenerator(&recorder);
    }
    // Restoring works like a stack, so overlapping scopes must end in reverse order of their
    // start.
    ~ScopedRecordingGenerator() { Bx3Node::setNotificationGenerator(previous_); }
    // A copy would restore the former generator a second time, perhaps while another scope is
    // still active.
    ScopedRecordingGenerator(const ScopedRecordingGenerator&) = delete;
    ScopedRecordingGenerator& operator=(const ScopedRecordingGenerator&) = delete;

    // The global slot holds this member's address, so it must not be used after the scope object
    // is gone.
    RecordingNotificationGenerator recorder;

private:
    NotificationGeneratorInterface* previous_;
};

// GoogleTest uses this to print a mismatch in readable form; after the type, a change of Value to
// 5 on /OWN reads "/OWN .Value=5".
inline std::ostream& operator<<(std::ostream& out,
                                const RecordingNotificationGenerator::Notification& n)
{
    return out << "{" << n.type << " " << n.path << " ." << n.name << "=" << n.value << "}";
}
