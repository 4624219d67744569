#pragma once

#include "protocol/Command.h"
#include "protocol/Response.h"
#include "runtime/String.h"

#include <atomic>
#include <memory>

class Bx3ProtocolMessage;
class MessageCoordinatorInterface;
class RequestWait;

// A request that is also its own reply. The processor thread fills and
// releases it, the coordinator's thread writes it; it may be deleted once
// both are done, in either order.
class ProtocolMessage : public Command, public Response
{
public:
    enum State { Queued = 0, ReadyForClient = 1, Handled = 2 };

    ProtocolMessage(const char* text, ProtocolClient* owner);
    ~ProtocolMessage() override;

    bool isDeletable() override;
    void dispose() override;
    void setReadyForClient() override;
    bool isReadyForClient(ProtocolClient* client) override;
    void setHandledByClient(ProtocolClient* client) override;
    virtual bool execute() = 0;
    ProtocolMessage* asProtocolMessage() override { return this; }
    virtual Bx3ProtocolMessage* asBx3Message() { return nullptr; }

    State getState() const { return state_.load(); }
    // Also tells the owner that one request of it less is in work.
    void setCommandProcessorDone();
    bool isCommandProcessorDone() const { return commandProcessorDone_.load(); }

    // Taken from the request as received, on the first call: the processor
    // asks before the parser cuts the text. A signature does not count.
    const String& getCommandPath();

    // The processor's own thread wrote the reply while the request was
    // still running, so nobody else refers to the message: the processor
    // disposes of it once it is done, instead of the coordinator's clean-up.
    // Both only on the processor's thread.
    void leaveToProcessor() { leftToProcessor_ = true; }
    bool isLeftToProcessor() const { return leftToProcessor_; }

    // What the request waited for in its passes (RequestWait); null for a
    // request that never waited, which is nearly every one. On the
    // processor's thread during a pass, else under the coordinator's
    // request lock while the request is parked.
    RequestWait* getWaits() const { return waits_.get(); }
    RequestWait& waits(MessageCoordinatorInterface* coordinator);
    // The request waits for a step of its last pass: it has no reply yet.
    bool isWaiting() const;
    // The request goes without a reply, not started or between two passes:
    // its client counts it as ended (setRemoveable), a request that began a
    // pass ends the hold-back of its notices, and the message is disposed
    // of. Only while its client is still there.
    void dropUnanswered();

protected:
    // Empties what the request left (its reply and command path) and makes
    // its state that of a new one; the reply's block is kept.
    void recycle();
    // Makes a recycled message the one just received for another request:
    // text and owner.
    void reuse(const char* text, ProtocolClient* owner);

private:
    std::atomic<State> state_;
    std::atomic<bool> commandProcessorDone_;
    String commandPath_;
    bool commandPathKnown_;
    bool leftToProcessor_;
    std::unique_ptr<RequestWait> waits_;
};
