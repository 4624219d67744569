#include "protocol/ProtocolMessage.h"

#include "protocol/Bx3ProtocolParser.h"
#include "protocol/ProtocolClient.h"

ProtocolMessage::ProtocolMessage(const char* text, ProtocolClient* client)
    : Command(text, client), state(Queued), commandProcessorDone(false), commandPathKnown(false)
{}

ProtocolMessage::~ProtocolMessage() = default;

bool ProtocolMessage::isDeletable()
{
    return state.load() == Handled && commandProcessorDone.load();
}

void ProtocolMessage::setReadyForClient()
{
    state.store(ReadyForClient);
}

bool ProtocolMessage::isReadyForClient(ProtocolClient*)
{
    return state.load() == ReadyForClient;
}

void ProtocolMessage::setHandledByClient(ProtocolClient*)
{
    state.store(Handled);
}

void ProtocolMessage::setCommandProcessorDone()
{
    // The owner is read first: once the flag is set, the coordinator may
    // delete this message at any moment.
    ProtocolClient* client = getOwner();
    commandProcessorDone.store(true);
    if (client != nullptr) {
        client->setRemoveable(true);
    }
}

const String& ProtocolMessage::getCommandPath()
{
    if (!commandPathKnown) {
        const char* text = getCommand();
        // A signed SET names its path behind the signature; without it the
        // client's own CHG would not be held back behind its reply.
        if (Bx3ProtocolParser::startsWithSignature(text)) {
            text += Bx3ProtocolParser::kSignatureLength + 1;
        }
        commandPath = Bx3ProtocolParser::getCommandPath(text);
        commandPathKnown = true;
    }
    return commandPath;
}
