#pragma once

#include "protocol/CommandBufferInterface.h"

class CommandHandlerInterface;

// BX3 commands are lines: everything up to and including a line feed (a
// carriage return before it stays part of the line; the parser removes it).
class Bx3CommandBuffer : public CommandBufferInterface
{
public:
    explicit Bx3CommandBuffer(CommandHandlerInterface* handler);

    using CommandBufferInterface::processRawData;
    void processRawData(const char* data, unsigned int length) override;

private:
    void appendBounded(const char* text, unsigned int length);

    CommandHandlerInterface* handler_;  // not owned
};
