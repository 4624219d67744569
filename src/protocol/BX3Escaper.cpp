/*
 * Converts text between its stored form and the wire form, in which a special byte travels as a
 * backslash and a letter. Each length method counts by the same rule as its conversion, so a
 * buffer of that length plus one holds the whole result. Encoding reads chars_to_escape and
 * decoding reads decodedLetter; the two must be changed together, or a new pair would come back as
 * two characters.
 */
#include "protocol/BX3Escaper.h"

namespace {

unsigned char escapeLetter(char c)
{
    // The cast matters where char is signed: a byte such as 0xE4 would otherwise be a negative
    // index.
    return BX3Escaper::chars_to_escape[static_cast<unsigned char>(c)];
}

// The byte that a backslash followed by this letter stands for; 0 when the
// pair is no escape and both characters stay.
char decodedLetter(char letter)
{
    switch (letter) {
        case 't':
            return '\t';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case '#':
        case '%':
        case '(':
        case ')':
        case '\\':
        case '{':
        case '}':
            return letter;
        default:
            return 0;
    }
}

}  // namespace

std::size_t BX3Escaper::escapeString(const char* source, char* destination, std::size_t size)
{
    std::size_t in = 0;
    std::size_t out = 0;
    bool full = size == 0;
    for (; source[in] != '\0'; ++in) {
        // Once full, the loop only counts on, because the return value is the length of the whole
        // source. The flag also keeps a later plain character from slipping in behind a pair that
        // did not fit.
        if (full) {
            continue;
        }
        unsigned char letter = escapeLetter(source[in]);
        std::size_t needed = letter != 0 ? 2 : 1;
        // The ">=" reserves the terminator's byte. With size 4 and "ab#", two bytes are used when
        // "#" needs two more; 2 + 2 >= 4, so the result is "ab".
        if (out + needed >= size) {
            full = true;
            continue;
        }
        if (letter != 0) {
            destination[out++] = '\\';
            destination[out++] = static_cast<char>(letter);
        } else {
            destination[out++] = source[in];
        }
    }
    if (size != 0) {
        destination[out] = '\0';
    }
    return in;
}

std::size_t BX3Escaper::escapedLength(const char* source)
{
    std::size_t length = 0;
    for (const char* p = source; *p != '\0'; ++p) {
        length += escapeLetter(*p) != 0 ? 2u : 1u;
    }
    return length;
}

void BX3Escaper::appendEscaped(String& out, const char* source)
{
    // Runs of plain characters go in one piece.
    const char* run = source;
    for (const char* p = source;; ++p) {
        unsigned char letter = *p != '\0' ? escapeLetter(*p) : 0;
        if (*p != '\0' && letter == 0) {
            continue;
        }
        if (p > run) {
            out.append(run, static_cast<int>(p - run));
        }
        if (*p == '\0') {
            return;
        }
        out.append('\\');
        out.append(static_cast<char>(letter));
        run = p + 1;
    }
}

std::size_t BX3Escaper::unescapeString(const char* source, char* destination, std::size_t size)
{
    std::size_t in = 0;
    std::size_t out = 0;
    auto put = [&](char c) {
        // Keeps one byte for the terminator and drops what does not fit, while the loop below
        // still runs to the end of the source.
        if (out + 1 < size) {
            destination[out++] = c;
        }
    };
    while (source[in] != '\0') {
        char c = source[in];
        // A backslash at the very end has no partner and is copied as it is; stepping two there
        // would jump over the terminator.
        if (c == '\\' && source[in + 1] != '\0') {
            char plain = decodedLetter(source[in + 1]);
            if (plain != 0) {
                put(plain);
            } else {
                put(c);
                put(source[in + 1]);
            }
            in += 2;
        } else {
            put(c);
            ++in;
        }
    }
    if (size != 0) {
        destination[out] = '\0';
    }
    return in;
}

std::size_t BX3Escaper::unescapedLength(const char* source)
{
    std::size_t length = 0;
    for (const char* p = source; *p != '\0';) {
        if (p[0] == '\\' && p[1] != '\0') {
            // An unknown pair keeps both characters, as in unescapeString: a, backslash, t, b
            // counts 3, but with q in place of t it counts 4.
            length += decodedLetter(p[1]) != 0 ? 1u : 2u;
            p += 2;
        } else {
            ++length;
            ++p;
        }
    }
    return length;
}
