#include "protocol/ProtocolMessage.h"

#include "protocol/Bx3ProtocolParser.h"
#include "protocol/NotificationGenerator.h"
#include "protocol/ProtocolClient.h"
#include "protocol/RequestWait.h"

ProtocolMessage::ProtocolMessage(const char* text, ProtocolClient* client)
    : Command(text, client),
      state_(Queued),
      commandProcessorDone_(false),
      commandPathKnown_(false),
      leftToProcessor_(false)
{}

ProtocolMessage::~ProtocolMessage() = default;

void ProtocolMessage::recycle()
{
    clearResponse();
    commandPath_.clear();
    commandPathKnown_ = false;
    leftToProcessor_ = false;
    waits_.reset();
    // Here rather than in reuse: the next request's transport thread then
    // writes nothing of the message but the request.
    state_.store(Queued);
    commandProcessorDone_.store(false);
}

void ProtocolMessage::reuse(const char* text, ProtocolClient* client)
{
    assign(text, client);
}

RequestWait& ProtocolMessage::waits(MessageCoordinatorInterface* coordinator)
{
    if (!waits_) {
        waits_ = std::make_unique<RequestWait>(coordinator);
    }
    return *waits_;
}

bool ProtocolMessage::isWaiting() const
{
    return waits_ && waits_->isWaiting();
}

void ProtocolMessage::dispose()
{
    delete this;
}

void ProtocolMessage::dropUnanswered()
{
    ProtocolClient* owner = getOwner();
    if (owner != nullptr) {
        if (waits_ && waits_->hasSteps()) {
            NotificationGenerator::getInstance()->endCommandExecution(owner, getCommandPath());
        }
        owner->setRemoveable(true);
    }
    dispose();
}

bool ProtocolMessage::isDeletable()
{
    return state_.load() == Handled && commandProcessorDone_.load();
}

void ProtocolMessage::setReadyForClient()
{
    state_.store(ReadyForClient);
}

bool ProtocolMessage::isReadyForClient(ProtocolClient*)
{
    return state_.load() == ReadyForClient;
}

void ProtocolMessage::setHandledByClient(ProtocolClient*)
{
    state_.store(Handled);
}

void ProtocolMessage::setCommandProcessorDone()
{
    // The owner is read first: once the flag is set, the coordinator may
    // delete this message at any moment.
    ProtocolClient* client = getOwner();
    commandProcessorDone_.store(true);
    if (client != nullptr) {
        client->setRemoveable(true);
    }
}

const String& ProtocolMessage::getCommandPath()
{
    if (!commandPathKnown_) {
        const char* text = getCommand();
        // A signed SET names its path behind the signature; without it the
        // client's own CHG would not be held back behind its reply.
        if (Bx3ProtocolParser::startsWithSignature(text)) {
            text += Bx3ProtocolParser::kSignatureLength + 1;
        }
        commandPath_ = Bx3ProtocolParser::getCommandPath(text);
        commandPathKnown_ = true;
    }
    return commandPath_;
}
