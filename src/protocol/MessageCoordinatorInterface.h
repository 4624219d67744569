#pragma once

#include "protocol/RequestWait.h"

#include <memory>

class CommandProcessor;
class ProtocolClient;
class Response;

// The coordinator as producers see it: clients queue requests, processors
// and the notification generator queue what is to be written to clients.
class MessageCoordinatorInterface
{
public:
    virtual ~MessageCoordinatorInterface() = default;

    // The response is written to the client once it is ready; the
    // coordinator deletes it when every addressee has taken it.
    virtual void addResponse(ProtocolClient* client, Response* response) = 0;
    // Called by a processor on its own thread when the turn it serves has
    // nothing more it may run now: its requests are done, its time is up, or
    // its last request waits (CommandProcessor::takeParkedRequest).
    virtual void tryGetPrioStateMessage(CommandProcessor* processor) = 0;
    virtual void addActiveClient(ProtocolClient* client) = 0;
    // Afterwards nothing is written to the client any more and nothing of
    // it is queued or running. Called from inside a request (or from a
    // write), the writing stops at once and the rest follows that request;
    // the client must live until then.
    virtual void removeActiveClient(ProtocolClient* client) = 0;
    // One complete request line of the client.
    virtual void addMessage(ProtocolClient* client, const char* text) = 0;
    // Drops the client's requests that have not started, unreplied; one
    // that runs goes on to its end. The client stays active: the replies of
    // what ran are still written.
    virtual void dropQueuedRequests(ProtocolClient* client) { (void)client; }
    // A reply to one of the client's requests is queued or being written.
    // A request counts as finished once its reply is queued, not written:
    // a transport that drops the connection of a peer that has closed its
    // side asks this too, or the peer would lose its last replies.
    virtual bool hasRepliesToDeliver(ProtocolClient* client) = 0;
    // The transport queued bytes of its own (a WebSocket pong or close)
    // that the peer did not take at once: the coordinator flushes them
    // when the connection is writable.
    virtual void outputPending(ProtocolClient* client) { (void)client; }
    // Writes what a processor left unflushed with the client's transport
    // while the client's next request was next (CommandProcessor::holdOutputFor).
    virtual void releaseHeldOutput(ProtocolClient* client) { (void)client; }
    // The same when the processor has another client's request to run
    // next: the write may be left to the coordinator's thread.
    virtual void handOverHeldOutput(ProtocolClient* client) { releaseHeldOutput(client); }
    // Between the two, the requests that the calling thread adds reach the
    // queue together, with one wake-up, at the end (see MessageBatch).
    virtual void beginMessageBatch() {}
    virtual void endMessageBatch() {}
    // A request may wait for a board, a peer or a timer without holding its
    // processor (RequestWait): the coordinator keeps it meanwhile.
    virtual bool keepsWaitingRequests() const { return false; }
    // The step a parked request waits for is finished: the request runs
    // again in its client's turn. Any thread, no lock of the request path
    // held.
    virtual void resumeRequest(const std::shared_ptr<RequestWait::Step>& step) { (void)step; }
};
