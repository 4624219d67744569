#pragma once

#include "protocol/ProtocolType.h"

#include <memory>

class CommandBufferInterface;
class NotificationRequest;
class ProtocolClient;
class ProtocolClientData;
class ProtocolNotification;
class String;

// What the bytes of one connection mean: how they are cut into commands,
// what happens to each command, and how notifications are worded for it.
// Each client owns its own personality.
class ProtocolPersonality
{
public:
    // Writes the text of one notification for the clients of a protocol.
    using NotificationTextGenerator = void (*)(const NotificationRequest*, ProtocolNotification*);

    ProtocolPersonality() = default;
    virtual ~ProtocolPersonality() = default;
    ProtocolPersonality(const ProtocolPersonality&) = delete;
    ProtocolPersonality& operator=(const ProtocolPersonality&) = delete;

    // Prepares the client (called from its constructor) and gives it the
    // command buffer it keeps.
    virtual std::unique_ptr<CommandBufferInterface> init(ProtocolClient* client) = 0;
    // One complete command of the client.
    virtual void handleCommand(ProtocolClient* client, const String& command) = 0;
    virtual ProtocolType getProtocolType() const = 0;
    virtual ProtocolClientData* getProtocolClientData() { return nullptr; }
    // Null: clients of this personality never receive notifications.
    virtual NotificationTextGenerator getNotificationGenerator() const { return nullptr; }
};
