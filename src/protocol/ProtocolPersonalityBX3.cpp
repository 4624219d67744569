/*
 * Hands BX3 commands to the message coordinator and supplies the command buffer and the notice
 * generator for such clients.
 */
#include "protocol/ProtocolPersonalityBX3.h"

#include "protocol/BX3CommandProcessor.h"
#include "protocol/BX3ResponseGenerator.h"
#include "protocol/Bx3CommandBuffer.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/ProtocolClient.h"
#include "runtime/String.h"

std::unique_ptr<CommandBufferInterface> ProtocolPersonalityBX3::init(ProtocolClient* client)
{
    // A client starts out logged in exactly when no login is required.
    client->setLoggedIn(!BX3CommandProcessor::loginRequired);
    return std::unique_ptr<CommandBufferInterface>(new Bx3CommandBuffer(client));
}

void ProtocolPersonalityBX3::handleCommand(ProtocolClient* client, const String& command)
{
    MessageCoordinatorInterface* coordinator = ProtocolClient::messageCoordinatorInstance;
    if (coordinator == nullptr) {
        // Nothing will ever run it: the request is not in work.
        client->setRemoveable(true);
        return;
    }
    // setRemoveable is not called here, as the request is now in work; ProtocolMessage calls it
    // when the request ends.
    coordinator->addMessage(client, command.data());
}

ProtocolPersonality::NotificationTextGenerator ProtocolPersonalityBX3::getNotificationGenerator()
    const
{
    return &BX3ResponseGenerator::generateNotification;
}
