#pragma once

#include "runtime/String.h"

class ProtocolClient;
class ProtocolMessage;

// A text to be written to clients, with its delivery state; replies and
// notifications share the coordinator's per-client queues through it.
class Response
{
public:
    Response();
    explicit Response(const char* text);
    virtual ~Response();
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;

    virtual bool isDeletable() = 0;
    virtual bool isReadyForClient(ProtocolClient* client) = 0;
    virtual void setReadyForClient() = 0;
    virtual void setHandledByClient(ProtocolClient* client) = 0;
    // Ends a response nobody refers to any more: deletes it, or keeps it
    // for the next request (a request message).
    virtual void dispose() { delete this; }
    // The request this reply belongs to, or null for a notification: asked
    // for every response written, where a dynamic_cast costs more than the
    // rest of the bookkeeping.
    virtual ProtocolMessage* asProtocolMessage() { return nullptr; }
    // The reply to a request: a request message, or the text of one that
    // waits for its client.
    virtual bool isReply() { return asProtocolMessage() != nullptr; }

    const String& getResponse() const { return response_; }
    void setResponse(const String& text) { response_ = text; }
    void setResponse(const char* text) { response_.setValue(text); }

protected:
    // A text that is set once and never grows (a notice line) takes a small
    // block: its copy then clears little more than itself.
    Response(const char* text, unsigned short blockSize);
    // Empties the text; its block stays for the next one.
    void clearResponse() { response_.clear(); }

private:
    String response_;
};
