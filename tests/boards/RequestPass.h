#pragma once

#include "protocol/Bx3ProtocolMessage.h"
#include "protocol/MessageCoordinatorInterface.h"
#include "protocol/RequestWait.h"

// A client's request as the processor runs it, for node code that may wait
// (RequestWait): each pass() runs the code inside the request, and the
// request's waits tell whether that pass waited.
namespace request_pass {

// Takes the requests that may wait; parks nothing, so nothing is handed
// back.
class KeepingCoordinator : public MessageCoordinatorInterface
{
public:
    void addResponse(ProtocolClient*, Response*) override {}
    void tryGetPrioStateMessage(CommandProcessor*) override {}
    void addActiveClient(ProtocolClient*) override {}
    void removeActiveClient(ProtocolClient*) override {}
    void addMessage(ProtocolClient*, const char*) override {}
    bool hasRepliesToDeliver(ProtocolClient*) override { return false; }
    bool keepsWaitingRequests() const override { return true; }
};

class Request
{
public:
    explicit Request(const char* line) : message_(Bx3ProtocolMessage::create(line, nullptr)) {}
    ~Request() { message_->dispose(); }
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // One pass of the code as the request's.
    template <typename Code>
    auto pass(Code code)
    {
        RequestWait::Scope scope(message_, &coordinator_);
        waits().beginPass();
        return code();
    }
    RequestWait& waits() { return message_->waits(&coordinator_); }

private:
    KeepingCoordinator coordinator_;
    ProtocolMessage* message_;
};

}  // namespace request_pass
