#include "protocol/Command.h"

#include <cstring>

Command::Command(const char* text, ProtocolClient* client) : owner(client), truncated(false)
{
    std::size_t length = text != nullptr ? strnlen(text, kMaxCommandLength + 1) : 0;
    if (length > kMaxCommandLength) {
        length = kMaxCommandLength;
        truncated = true;
    }
    if (length != 0) {
        std::memcpy(command, text, length);
    }
    command[length] = '\0';
}

Command::~Command() = default;
