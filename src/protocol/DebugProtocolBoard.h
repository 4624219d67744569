#pragma once

#include "protocol/DebugProtocolCard.h"

// The product as the debug protocol sees it: its name, its cards by slot and
// their chips. The application object registers itself as the one instance.
class DebugProtocolBoard : public DebugProtocolCard
{
public:
    virtual const char* DebugProtocol__ProductName() = 0;
    // Null past the last card.
    virtual const char* DebugProtocol__CardName(unsigned char slot) = 0;
    // A slot beyond 8 bits has no card (null), it is not cut to another one.
    virtual const char* DebugProtocol__CardName(unsigned int slot);

    // The registered board, null when the program provides none. Tests set
    // and clear it.
    static DebugProtocolBoard* instance;
};
