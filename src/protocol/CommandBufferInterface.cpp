/*
 * Counts complete commands and passes them to the handler; cutting the received bytes into
 * commands is left to derived classes.
 */
#include "protocol/CommandBufferInterface.h"

#include "protocol/CommandHandlerInterface.h"

#include <cstring>

namespace {
// Grown in large steps: a line usually arrives in one or two chunks.
constexpr unsigned short kPendingBlockSize = 256;
}  // namespace

CommandBufferInterface::CommandBufferInterface() : pending_("", kPendingBlockSize) {}

void CommandBufferInterface::processRawData(const char* text)
{
    if (text != nullptr) {
        processRawData(text, static_cast<unsigned int>(std::strlen(text)));
    }
}

void CommandBufferInterface::handOn(CommandHandlerInterface* handler, const String& command)
{
    // Counted before the null check, so a command without a handler still counts.
    ++handedOn_;
    if (handler == nullptr) {
        return;
    }
    // "GET", a NUL and "SET" go on as "GET" alone.
    if (std::memchr(command.data(), '\0', command.size()) != nullptr) {
        handler->handleCommand(String(command.data()));
        return;
    }
    handler->handleCommand(command);
}
