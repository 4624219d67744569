#pragma once

#include <cstdint>

// SHA-1 (FIPS 180-1) in the shape of the public reference code. The
// WebSocket handshake hashes the client's key with it.
struct SHA1Context
{
    // The digest after SHA1Result, first word first, each in host order.
    uint32_t intermediateHash[5];
    uint32_t lengthLow;   // message length in bits, low half
    uint32_t lengthHigh;  // and high half
    unsigned char messageBlock[64];
    unsigned int messageBlockIndex;
    bool computed;
    bool corrupted;
};

constexpr unsigned int kSha1DigestSize = 20;

void SHA1Reset(SHA1Context* context);
// Input after SHA1Result, or a message of 2^64 bits or more, marks the
// context corrupted.
void SHA1Input(SHA1Context* context, const unsigned char* bytes, unsigned int length);
// 1 on success (the digest is in intermediateHash), 0 when corrupted.
int SHA1Result(SHA1Context* context);
