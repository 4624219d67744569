#pragma once

#include "protocol/ProtocolType.h"

#include <memory>

class ProtocolPersonality;

// The personality a transport gives each new client of a port.
class ProtocolPersonalityFactory
{
public:
    // BX3 and the debug protocol have personalities; any other type has none.
    static std::unique_ptr<ProtocolPersonality> build(ProtocolType type);
};
