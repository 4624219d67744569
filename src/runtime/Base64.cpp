/*
 * Converts bytes to Base64 text and back. Encoding packs three bytes into a 24-bit group and cuts
 * it into four 6-bit table indices; decoding looks up four characters and joins their bits into up
 * to three bytes. Both check the output size before writing anything, but a decode that meets a
 * bad character returns -1 with the earlier groups already written.
 */
#include "runtime/Base64.h"

namespace {
constexpr unsigned char kInvalid = 255;
constexpr char kPad = '=';

// One input byte as a word to shift: without it the byte is promoted to int.
unsigned int byteAt(const unsigned char* data, unsigned int i)
{
    return data[i];
}
}  // namespace

const char Base64::encodeTable[64] = {
    'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P',
    'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f',
    'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v',
    'w', 'x', 'y', 'z', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '+', '/'};

#define X kInvalid
// Covers ASCII only, so a byte of 128 or more must be refused before it is used as an index.
const unsigned char Base64::decodeTable[128] = {
    X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,   // 0x00
    X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,   // 0x10
    X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  X,  62, X,  X,  X,  63,  // 0x20
    52, 53, 54, 55, 56, 57, 58, 59, 60, 61, X,  X,  X,  X,  X,  X,   // 0x30
    X,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,  // 0x40
    15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, X,  X,  X,  X,  X,   // 0x50
    X,  26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,  // 0x60
    41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, X,  X,  X,  X,  X,   // 0x70
};
#undef X

unsigned int Base64::getEncodedLength(unsigned int n)
{
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 = 2 groups, so 8 characters and the
    // terminator make 9.
    return 4 * ((n + 2) / 3) + 1;
}

unsigned int Base64::getDecodedLength(unsigned int n)
{
    // Padding is not looked at: "TQ==" holds one byte, yet the result is 3, and decode() demands
    // that much room.
    return n / 4 * 3;
}

int Base64::encode(const unsigned char* data, unsigned int n, char* out, unsigned int outSize)
{
    // n + 2 must not wrap in getEncodedLength.
    if (n > 0xFFFFFFFFu / 4 * 3 - 3 || outSize < getEncodedLength(n)) {
        return -1;
    }
    unsigned int o = 0;
    unsigned int i = 0;
    for (; i + 3 <= n; i += 3) {
        // The bytes of "Man" form 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu".
        unsigned int group =
            (byteAt(data, i) << 16) | (byteAt(data, i + 1) << 8) | byteAt(data, i + 2);
        out[o++] = encodeTable[(group >> 18) & 0x3F];
        out[o++] = encodeTable[(group >> 12) & 0x3F];
        out[o++] = encodeTable[(group >> 6) & 0x3F];
        out[o++] = encodeTable[group & 0x3F];
    }
    // One or two bytes may remain, and the missing low bits count as zero: "M" becomes "TQ==" and
    // "Ma" becomes "TWE=".
    unsigned int rest = n - i;
    if (rest > 0) {
        unsigned int group = byteAt(data, i) << 16;
        if (rest == 2) {
            group |= byteAt(data, i + 1) << 8;
        }
        out[o++] = encodeTable[(group >> 18) & 0x3F];
        out[o++] = encodeTable[(group >> 12) & 0x3F];
        out[o++] = rest == 2 ? encodeTable[(group >> 6) & 0x3F] : kPad;
        out[o++] = kPad;
    }
    out[o] = '\0';
    return static_cast<int>(o);
}

int Base64::decode(const char* text, unsigned int n, unsigned char* out, unsigned int outSize)
{
    // Empty text passes this check, skips the loop and returns 0.
    if (n % 4 != 0 || outSize < getDecodedLength(n)) {
        return -1;
    }
    unsigned int o = 0;
    for (unsigned int i = 0; i < n; i += 4) {
        const bool lastGroup = i + 4 == n;
        unsigned char v[4];
        unsigned int padding = 0;
        for (unsigned int k = 0; k < 4; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            // Padding only as the final "=" or "==" of the last group.
            if (c == kPad && lastGroup && (k == 3 || (k == 2 && text[i + 3] == kPad))) {
                // Padding found at k = 2 counts 2 and leaves one byte to write, at k = 3 it counts
                // 1 and leaves two. The values from v[k] on stay unset, so the writes below test
                // padding before they use v[2] or v[3].
                padding = 4 - k;
                break;
            }
            if (c >= 128 || decodeTable[c] == kInvalid) {
                return -1;
            }
            v[k] = decodeTable[c];
        }
        // For "TQ==" the values are 19 and 16: 19 << 2 is 76, 16 >> 4 is 1, and together they make
        // 77, the letter "M".
        out[o++] = static_cast<unsigned char>((v[0] << 2) | (v[1] >> 4));
        if (padding < 2) {
            out[o++] = static_cast<unsigned char>((v[1] << 4) | (v[2] >> 2));
        }
        if (padding < 1) {
            out[o++] = static_cast<unsigned char>((v[2] << 6) | v[3]);
        }
    }
    return static_cast<int>(o);
}
