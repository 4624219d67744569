#pragma once

#include "protocol/MessageCoordinatorInterface.h"

// Every complete request of one read reaches the coordinator at once: one
// lock of its queue and at most one wake-up, not one of each per line. The
// transport thread holds it across the hand-over of one read.
class MessageBatch
{
public:
    explicit MessageBatch(MessageCoordinatorInterface* coordinator) : coordinator_(coordinator)
    {
        if (coordinator_ != nullptr) {
            coordinator_->beginMessageBatch();
        }
    }
    ~MessageBatch()
    {
        if (coordinator_ != nullptr) {
            coordinator_->endMessageBatch();
        }
    }
    MessageBatch(const MessageBatch&) = delete;
    MessageBatch& operator=(const MessageBatch&) = delete;

private:
    MessageCoordinatorInterface* coordinator_;
};
