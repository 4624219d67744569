#pragma once

#include "protocol/CommandBufferInterface.h"

class CommandHandlerInterface;

// Braced commands of the debug protocol: a command is the text from the last
// "{" to the next "}"; text before that "{" is noise and dropped.
class Bx2CommandBuffer : public CommandBufferInterface
{
public:
    explicit Bx2CommandBuffer(CommandHandlerInterface* handler);

    using CommandBufferInterface::processRawData;
    void processRawData(const char* data, unsigned int length) override;

private:
    void appendBounded(const char* text, unsigned int length);

    CommandHandlerInterface* handler_;  // not owned
};
