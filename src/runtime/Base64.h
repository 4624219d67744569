#pragma once

// Base64 of RFC 4648 (standard alphabet, "=" padding). The WebSocket
// handshake sends the Base64 text of a SHA-1 digest.
class Base64
{
public:
    static const char encodeTable[64];
    // ASCII to 6-bit value; 255 for everything outside the alphabet,
    // "=" included.
    static const unsigned char decodeTable[128];

    // Encoded length of n bytes, terminator included.
    static unsigned int getEncodedLength(unsigned int n);
    // Largest number of bytes n characters can decode to.
    static unsigned int getDecodedLength(unsigned int n);

    // Writes the zero-terminated text; returns its length without the
    // terminator, or -1 when outSize is below getEncodedLength(n).
    [[nodiscard]] static int encode(const unsigned char* data, unsigned int n, char* out,
                                    unsigned int outSize);

    // Returns the number of bytes written, or -1 when n is not a multiple
    // of 4, out is too small, a character is outside the alphabet or "="
    // appears anywhere but at the end of the last group.
    [[nodiscard]] static int decode(const char* text, unsigned int n, unsigned char* out,
                                    unsigned int outSize);
};
