#include "protocol/Bx2CommandBuffer.h"

#include "protocol/CommandHandlerInterface.h"

#include <cstring>

Bx2CommandBuffer::Bx2CommandBuffer(CommandHandlerInterface* commandHandler)
    : handler(commandHandler)
{}

void Bx2CommandBuffer::processRawData(const char* text)
{
    if (text == nullptr) {
        return;
    }
    const char* rest = text;
    while (const char* close = strchr(rest, '}')) {
        appendBounded(rest, static_cast<unsigned int>(close - rest) + 1);
        const int open = pending.findLastOf('{');
        if (open >= 0 && handler != nullptr) {
            const auto from = static_cast<unsigned int>(open);
            handler->handleCommand(pending.substr(from, pending.size() - from));
        }
        pending.clear();
        rest = close + 1;
    }
    appendBounded(rest, static_cast<unsigned int>(strlen(rest)));
}

void Bx2CommandBuffer::appendBounded(const char* text, unsigned int length)
{
    if (pending.size() + length <= kMaxPendingLength) {
        pending.append(text, static_cast<int>(length));
        return;
    }
    // Only the text from the last "{" can still become a command; when even
    // that does not fit, the whole unfinished command is dropped.
    String joined(pending);
    joined.append(text, static_cast<int>(length));
    const int open = joined.findLastOf('{');
    pending.clear();
    if (open >= 0 && joined.size() - static_cast<unsigned int>(open) <= kMaxPendingLength) {
        pending.append(joined.data() + open);
    }
}
