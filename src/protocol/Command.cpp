/*
 * Copies a request's text into the object's own buffer, cutting and flagging what does not fit.
 */
#include "protocol/Command.h"

#include <cstring>

Command::Command(const char* text, ProtocolClient* client) : owner_(client), truncated_(false)
{
    assign(text, client);
}

Command::~Command() = default;

void Command::assign(const char* text, ProtocolClient* client)
{
    owner_ = client;
    truncated_ = false;
    // Looks one character past the limit: 8191 characters stay whole, 8192 or more count as cut.
    std::size_t length = text != nullptr ? strnlen(text, kMaxCommandLength + 1) : 0;
    if (length > kMaxCommandLength) {
        length = kMaxCommandLength;
        truncated_ = true;
    }
    if (length != 0) {
        std::memcpy(command_, text, length);
    }
    command_[length] = '\0';
}
