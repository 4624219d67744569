#pragma once

#include "protocol/Command.h"
#include "protocol/Response.h"
#include "runtime/String.h"

#include <atomic>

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
    void setReadyForClient() override;
    bool isReadyForClient(ProtocolClient* client) override;
    void setHandledByClient(ProtocolClient* client) override;
    virtual bool execute() = 0;

    State getState() const { return state_.load(); }
    // Also tells the owner that one request of it less is in work.
    void setCommandProcessorDone();
    bool isCommandProcessorDone() const { return commandProcessorDone_.load(); }

    // Taken from the request as received, on the first call: the processor
    // asks before the parser cuts the text. A signature does not count.
    const String& getCommandPath();

protected:
    // Empties what the request left (its reply and command path); the
    // reply's block is kept.
    void recycle();
    // Makes a recycled message the one just received for another request:
    // text, owner and state.
    void reuse(const char* text, ProtocolClient* owner);

private:
    std::atomic<State> state_;
    std::atomic<bool> commandProcessorDone_;
    String commandPath_;
    bool commandPathKnown_;
};
