/*
 * Computes SHA-1 over a message that may arrive in pieces. SHA1Reset() must come first;
 * SHA1Input() then gathers bytes in a 64-byte block and folds each full block into five running
 * words, and SHA1Result() pads and folds the last one. The context carries all the state, so
 * separate contexts can be hashed side by side. Once set, the corrupted flag stays until the next
 * reset.
 */
#include "runtime/Sha1.h"

namespace {

// bits must be 1 to 31, since shifting a 32-bit word by 32 is undefined. Rotating 0x80000001 by 1
// gives 3.
uint32_t rotateLeft(uint32_t word, unsigned int bits)
{
    return (word << bits) | (word >> (32 - bits));
}

void SHA1ProcessMessageBlock(SHA1Context* context)
{
    static const uint32_t k[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        // Bytes are joined most significant first on any host: 61 62 63 80 becomes 0x61626380. The
        // casts come before the shifts to keep them out of signed int.
        w[t] = static_cast<uint32_t>(context->messageBlock[t * 4]) << 24 |
               static_cast<uint32_t>(context->messageBlock[t * 4 + 1]) << 16 |
               static_cast<uint32_t>(context->messageBlock[t * 4 + 2]) << 8 |
               static_cast<uint32_t>(context->messageBlock[t * 4 + 3]);
    }
    for (int t = 16; t < 80; ++t) {
        w[t] = rotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    uint32_t a = context->intermediateHash[0];
    uint32_t b = context->intermediateHash[1];
    uint32_t c = context->intermediateHash[2];
    uint32_t d = context->intermediateHash[3];
    uint32_t e = context->intermediateHash[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        // Rounds 0 to 19 let b choose between c and d, 40 to 59 take the bitwise majority, and the
        // others use parity. k[t / 20] changes at the same boundaries.
        if (t < 20) {
            f = (b & c) | (~b & d);
        } else if (t < 40 || t >= 60) {
            f = b ^ c ^ d;
        } else {
            f = (b & c) | (b & d) | (c & d);
        }
        uint32_t temp = rotateLeft(a, 5) + f + e + w[t] + k[t / 20];
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = temp;
    }
    // Adding to the previous words, not replacing them, chains each block to those before it.
    context->intermediateHash[0] += a;
    context->intermediateHash[1] += b;
    context->intermediateHash[2] += c;
    context->intermediateHash[3] += d;
    context->intermediateHash[4] += e;
    context->messageBlockIndex = 0;
}

void SHA1PadMessage(SHA1Context* context)
{
    // The 0x80 marker must leave 8 bytes for the length; if it does not,
    // the length goes into an extra block.
    context->messageBlock[context->messageBlockIndex++] = 0x80;
    // A 55-byte message leaves the index at 56 and fits in one block; 56 bytes leave it at 57 and
    // need a second.
    if (context->messageBlockIndex > 56) {
        while (context->messageBlockIndex < 64) {
            context->messageBlock[context->messageBlockIndex++] = 0;
        }
        SHA1ProcessMessageBlock(context);
    }
    while (context->messageBlockIndex < 56) {
        context->messageBlock[context->messageBlockIndex++] = 0;
    }
    // The bit length is stored big-endian, high half first. For "abc" it is 24, so byte 63 becomes
    // 0x18.
    for (int i = 0; i < 4; ++i) {
        context->messageBlock[56 + i] =
            static_cast<unsigned char>(context->lengthHigh >> (24 - 8 * i));
        context->messageBlock[60 + i] =
            static_cast<unsigned char>(context->lengthLow >> (24 - 8 * i));
    }
    SHA1ProcessMessageBlock(context);
}

}  // namespace

void SHA1Reset(SHA1Context* context)
{
    context->intermediateHash[0] = 0x67452301;
    context->intermediateHash[1] = 0xEFCDAB89;
    context->intermediateHash[2] = 0x98BADCFE;
    context->intermediateHash[3] = 0x10325476;
    context->intermediateHash[4] = 0xC3D2E1F0;
    context->lengthLow = 0;
    context->lengthHigh = 0;
    for (unsigned char& byte : context->messageBlock) {
        byte = 0;
    }
    context->messageBlockIndex = 0;
    context->computed = false;
    context->corrupted = false;
}

void SHA1Input(SHA1Context* context, const unsigned char* bytes, unsigned int length)
{
    if (length == 0) {
        return;
    }
    if (context->computed || context->corrupted) {
        context->corrupted = true;
        return;
    }
    for (unsigned int i = 0; i < length; ++i) {
        context->messageBlock[context->messageBlockIndex++] = bytes[i];
        context->lengthLow += 8;
        // The count grows by 8 and 2^32 is a multiple of 8, so a wrap lands exactly on 0 and
        // carries into the high half.
        if (context->lengthLow == 0) {
            context->lengthHigh++;
            if (context->lengthHigh == 0) {
                context->corrupted = true;
                return;
            }
        }
        if (context->messageBlockIndex == 64) {
            SHA1ProcessMessageBlock(context);
        }
    }
}

int SHA1Result(SHA1Context* context)
{
    if (context->corrupted) {
        return 0;
    }
    // Padding runs once; a repeated call returns 1 with the digest unchanged.
    if (!context->computed) {
        SHA1PadMessage(context);
        // The padded block holds message bytes; do not leave them behind.
        for (unsigned char& byte : context->messageBlock) {
            byte = 0;
        }
        context->lengthLow = 0;
        context->lengthHigh = 0;
        context->computed = true;
    }
    return 1;
}
