/*
 * Collects protocol bytes that arrive in pieces of arbitrary size and hands each complete braced
 * command to the handler. processRawData cuts the input at every "}", while pending_ carries the
 * unfinished rest from one call to the next. appendBounded keeps that rest within
 * kMaxPendingLength.
 */
#include "protocol/Bx2CommandBuffer.h"

#include "protocol/CommandHandlerInterface.h"

#include <cstring>

Bx2CommandBuffer::Bx2CommandBuffer(CommandHandlerInterface* commandHandler)
    : handler_(commandHandler)
{}

void Bx2CommandBuffer::processRawData(const char* data, unsigned int length)
{
    if (data == nullptr) {
        return;
    }
    const char* rest = data;
    const char* const end = data + length;
    while (const auto* close =
               static_cast<const char*>(std::memchr(rest, '}', static_cast<size_t>(end - rest)))) {
        // The + 1 takes the closing brace along. From "x{a{b}" the handler gets "{b}".
        appendBounded(rest, static_cast<unsigned int>(close - rest) + 1);
        const int open = pending_.findLastOf('{');
        // Without a "{" the piece is noise, or its beginning was dropped as too long; it is
        // cleared without a call.
        if (open >= 0) {
            const auto from = static_cast<unsigned int>(open);
            handOn(handler_, pending_.substr(from, pending_.size() - from));
        }
        pending_.clear();
        rest = close + 1;
    }
    appendBounded(rest, static_cast<unsigned int>(end - rest));
}

void Bx2CommandBuffer::appendBounded(const char* text, unsigned int length)
{
    if (pending_.size() + length <= kMaxPendingLength) {
        pending_.append(text, static_cast<int>(length));
        return;
    }
    // Only the text from the last "{" can still become a command; when even
    // that does not fit, the whole unfinished command is dropped.
    String joined(pending_);
    // Old and new text are joined before the search because the last "{" may stand in either.
    joined.append(text, static_cast<int>(length));
    const int open = joined.findLastOf('{');
    pending_.clear();
    if (open >= 0 && joined.size() - static_cast<unsigned int>(open) <= kMaxPendingLength) {
        pending_.append(joined.data() + open,
                        static_cast<int>(joined.size() - static_cast<unsigned int>(open)));
    }
}
