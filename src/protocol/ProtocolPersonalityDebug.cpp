/*
 * Runs each debug command to its end on the calling thread, with a server object that init creates
 * per personality.
 */
#include "protocol/ProtocolPersonalityDebug.h"

#include "protocol/Bx2CommandBuffer.h"
#include "protocol/DebugProtocolServer.h"
#include "protocol/ProtocolClient.h"
#include "runtime/String.h"

ProtocolPersonalityDebug::ClientData::ClientData() : protoServer_(new DebugProtocolServer()) {}

ProtocolPersonalityDebug::ClientData::~ClientData() = default;

ProtocolPersonalityDebug::ProtocolPersonalityDebug() = default;

ProtocolPersonalityDebug::~ProtocolPersonalityDebug() = default;

std::unique_ptr<CommandBufferInterface> ProtocolPersonalityDebug::init(ProtocolClient* client)
{
    protocolClientData_.reset(new ClientData());
    return std::unique_ptr<CommandBufferInterface>(new Bx2CommandBuffer(client));
}

void ProtocolPersonalityDebug::handleCommand(ProtocolClient* client, const String& command)
{
    // Null until init has run; a command is then left without a reply.
    if (protocolClientData_) {
        client->setResponse(protocolClientData_->getProtoServer()->performCommand(command.data()));
        client->sendResponse();
    }
    // Outside the condition, so the command counts as ended with or without a reply, and only
    // after the reply was handed over.
    client->setRemoveable(true);
}
