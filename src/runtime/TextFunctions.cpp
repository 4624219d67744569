/*
 * Splits, compares and copies C strings: strtokconsecutive cuts the caller's buffer in place and
 * resumes at a stored position, while explodeString only reads its text and builds new pieces.
 */
#include "runtime/TextFunctions.h"

#include <cctype>
#include <cstring>

namespace {
// Longest piece explodeString hands out; a longer one ends the cutting.
constexpr unsigned kMaxPieceLength = 65534;

thread_local char* tokenPosition = nullptr;
}  // namespace

char* strtokconsecutive(char* text, const char* delimiters)
{
    if (text != nullptr) {
        tokenPosition = text;
    }
    if (tokenPosition == nullptr) {
        return nullptr;
    }
    char* delimiter = strpbrk(tokenPosition, delimiters);
    if (delimiter == nullptr) {
        // Forget the text: the caller may free it before the next call.
        tokenPosition = nullptr;
        return nullptr;
    }
    *delimiter = '\0';
    char* token = tokenPosition;
    // Further delimiters are not skipped, which is what yields empty tokens: "a,,b" gives "a",
    // then "", then null, as no delimiter follows "b".
    tokenPosition = delimiter + 1;
    return token;
}

int stricmp(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = tolower(static_cast<unsigned char>(*a));
        int cb = tolower(static_cast<unsigned char>(*b));
        // The characters are equal when the second test counts, so a zero in a means b ends too;
        // "ab" against "ABC" gives 0 - 'c', which is -99.
        if (ca != cb || *a == '\0') {
            return ca - cb;
        }
    }
}

char* strdupUsingNew(const char* text)
{
    size_t length = strlen(text);
    char* copy = new char[length + 1];
    memcpy(copy, text, length + 1);
    return copy;
}

std::list<String> explodeString(String text, char delimiter, bool keepDelimiter)
{
    std::list<String> pieces;
    const char* rest = text.data();
    // strchr finds the terminator itself for a zero delimiter.
    while (const char* found = delimiter == '\0' ? nullptr : strchr(rest, delimiter)) {
        // With keepDelimiter the length is at least 1, so "a,,b" gives "a,", "," and "b" instead
        // of stopping at the empty piece.
        unsigned length = static_cast<unsigned>(found - rest) + (keepDelimiter ? 1 : 0);
        if (length == 0 || length > kMaxPieceLength) {
            break;
        }
        pieces.push_back(String().append(rest, static_cast<int>(length)));
        rest = found + 1;
    }
    if (*rest != '\0') {
        pieces.push_back(String(rest));
    }
    return pieces;
}
