#include "protocol/Bx3CommandBuffer.h"

#include "protocol/CommandHandlerInterface.h"

#include <cstring>

Bx3CommandBuffer::Bx3CommandBuffer(CommandHandlerInterface* commandHandler)
    : handler_(commandHandler)
{}

void Bx3CommandBuffer::processRawData(const char* data, unsigned int length)
{
    if (data == nullptr) {
        return;
    }
    const char* rest = data;
    const char* const end = data + length;
    while (const auto* lineFeed =
               static_cast<const char*>(std::memchr(rest, '\n', static_cast<size_t>(end - rest)))) {
        appendBounded(rest, static_cast<unsigned int>(lineFeed - rest));
        // The line feed always gets in, so that an over-long line still ends
        // and the next line starts clean.
        pending_.append('\n');
        handOn(handler_, pending_);
        pending_.clear();
        rest = lineFeed + 1;
    }
    appendBounded(rest, static_cast<unsigned int>(end - rest));
}

void Bx3CommandBuffer::appendBounded(const char* text, unsigned int length)
{
    // A peer that never sends a line feed must not grow the buffer for good;
    // the part of a line beyond the bound is dropped.
    const unsigned int room =
        pending_.size() < kMaxPendingLength ? kMaxPendingLength - pending_.size() : 0;
    pending_.append(text, static_cast<int>(length < room ? length : room));
}
