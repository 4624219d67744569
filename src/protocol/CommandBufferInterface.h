#pragma once

#include "runtime/String.h"

class CommandHandlerInterface;

// Cuts the bytes a connection receives into complete commands. A command
// may arrive in any number of chunks and a chunk may hold several commands;
// the unfinished tail waits in `pending`.
class CommandBufferInterface
{
public:
    // The most an unfinished command keeps: one character more than a
    // request message holds, so that the message sees it was cut and refuses
    // it as too long instead of running its beginning.
    static constexpr unsigned int kMaxPendingLength = 8192;

    CommandBufferInterface();
    virtual ~CommandBufferInterface() = default;
    CommandBufferInterface(const CommandBufferInterface&) = delete;
    CommandBufferInterface& operator=(const CommandBufferInterface&) = delete;

    // One received chunk of length bytes. A NUL among them is a byte like
    // any other: it neither ends the chunk nor joins two commands.
    virtual void processRawData(const char* data, unsigned int length) = 0;
    // A zero-terminated chunk.
    void processRawData(const char* text);

    const String& getPending() const { return pending_; }
    // Commands handed on so far: a transport tells from it that a peer
    // finished one.
    unsigned long getHandedOnCount() const { return handedOn_; }

protected:
    // Hands a complete command on. One that holds a NUL goes only up to it:
    // without its end (the line feed, the closing brace) the protocol
    // refuses it, and nothing behind the NUL runs as part of a request.
    void handOn(CommandHandlerInterface* handler, const String& command);

    String pending_;

private:
    unsigned long handedOn_ = 0;
};
