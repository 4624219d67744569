#include "protocol/Bx3CommandBuffer.h"

#include "protocol/CommandHandlerInterface.h"

#include <cstring>

Bx3CommandBuffer::Bx3CommandBuffer(CommandHandlerInterface* commandHandler)
    : handler(commandHandler)
{}

void Bx3CommandBuffer::processRawData(const char* text)
{
    if (text == nullptr) {
        return;
    }
    const char* rest = text;
    while (const char* lineFeed = strchr(rest, '\n')) {
        appendBounded(rest, static_cast<unsigned int>(lineFeed - rest));
        // The line feed always gets in, so that an over-long line still ends
        // and the next line starts clean.
        pending.append('\n');
        if (handler != nullptr) {
            handler->handleCommand(pending);
        }
        pending.clear();
        rest = lineFeed + 1;
    }
    appendBounded(rest, static_cast<unsigned int>(strlen(rest)));
}

void Bx3CommandBuffer::appendBounded(const char* text, unsigned int length)
{
    // A peer that never sends a line feed must not grow the buffer for good;
    // the part of a line beyond the bound is dropped.
    const unsigned int room =
        pending.size() < kMaxPendingLength ? kMaxPendingLength - pending.size() : 0;
    pending.append(text, static_cast<int>(length < room ? length : room));
}
