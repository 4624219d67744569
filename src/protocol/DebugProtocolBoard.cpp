/*
 * Defines the shared board pointer and range-checks wide slot numbers before narrowing them.
 */
#include "protocol/DebugProtocolBoard.h"

DebugProtocolBoard* DebugProtocolBoard::instance = nullptr;

const char* DebugProtocolBoard::DebugProtocol__CardName(unsigned int slot)
{
    if (!fits(slot)) {
        return nullptr;
    }
    // The cast selects the 8-bit overload; without it this method would call itself endlessly.
    return DebugProtocol__CardName(static_cast<unsigned char>(slot));
}
