#pragma once

#include "runtime/String.h"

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

    // text is one received chunk, zero-terminated.
    virtual void processRawData(const char* text) = 0;

    const String& getPending() const { return pending; }

protected:
    String pending;
};
