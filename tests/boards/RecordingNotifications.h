/*
 * Puts itself in place of the tree's notification generator when constructed and puts the former
 * one back when destroyed. Each property notice is turned into text as it arrives and stored under
 * a lock, so it does not depend on the property living on. Node and subscriber events are dropped.
 */
#pragma once

// Collects the tree's notifications as "CHG /path.name=value" for as long
// as it is installed.
#include "objecttree/Bx3Node.h"
#include "objecttree/NotificationGeneratorInterface.h"
#include "objecttree/Property.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

class RecordingNotifications : public NotificationGeneratorInterface
{
public:
    RecordingNotifications() : previous_(Bx3Node::getNotificationGenerator())
    {
        Bx3Node::setNotificationGenerator(this);
    }
    // Nested recorders have to go in reverse order of their making, or a generator already gone
    // would be installed again.
    ~RecordingNotifications() override { Bx3Node::setNotificationGenerator(previous_); }

    void addPropertyNotification(NotificationType type, Property* property) override
    {
        static const char* const kinds[] = {"", "CHG ", "NEW ", "DEL "};
        std::string value;
        EXPECT_EQ(property->getNoticeValueText(value), BX3_OK);
        std::string path = property->getParentNode() != nullptr
                               ? property->getParentNode()->getPath().getFullPath().data()
                               : "";
        std::lock_guard<std::mutex> guard(mutex_);
        // The type serves as index into kinds; one beyond NOTIFICATION_DEL falls back to the empty
        // prefix instead of reading past the array.
        lines_.push_back(
            std::string(kinds[type <= NOTIFICATION_DEL ? static_cast<unsigned int>(type) : 0U]) +
            path + "." + property->getName() + "=" + value);
    }
    void addNodeCreatedNotification(Bx3Node*) override {}
    void addNodeDeletedNotification(Bx3Node*) override {}
    void addSubscriber(ProtocolClient*, const char*) override {}
    void removeSubscriber(ProtocolClient*, const char*) override {}
    void removeClient(ProtocolClient*) override {}
    void removeNode(Bx3Node*) override {}

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }

private:
    NotificationGeneratorInterface* previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};
