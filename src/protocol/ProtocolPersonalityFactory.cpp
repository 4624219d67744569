/*
 * Turns a protocol type into a new personality that the caller owns; None, BX2 and P2 reach the
 * default branch and give null, so callers must check the result.
 */
#include "protocol/ProtocolPersonalityFactory.h"

#include "protocol/ProtocolPersonalityBX3.h"
#include "protocol/ProtocolPersonalityDebug.h"

std::unique_ptr<ProtocolPersonality> ProtocolPersonalityFactory::build(ProtocolType type)
{
    switch (type) {
        case ProtocolType::BX3:
            return std::unique_ptr<ProtocolPersonality>(new ProtocolPersonalityBX3());
        case ProtocolType::Debug:
            return std::unique_ptr<ProtocolPersonality>(new ProtocolPersonalityDebug());
        default:
            return nullptr;
    }
}
