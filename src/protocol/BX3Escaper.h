#pragma once

#include "runtime/String.h"

#include <array>
#include <cstddef>

// Values travel escaped on the wire: the characters that end lines, mark
// signatures, error codes, call arguments and reply frames are sent as a
// backslash pair. Values are stored unescaped.
class BX3Escaper
{
public:
    using Table = std::array<unsigned char, 256>;

    // Entry per byte value: 0 when the byte is sent as it is, otherwise the
    // letter that follows the backslash.
    static constexpr Table chars_to_escape = [] {
        Table table{};
        table['\t'] = 't';
        table['\n'] = 'n';
        table['\r'] = 'r';
        table['#'] = '#';
        table['%'] = '%';
        table['('] = '(';
        table[')'] = ')';
        table['\\'] = '\\';
        table['{'] = '{';
        table['}'] = '}';
        return table;
    }();

    // Writes the escaped form of the NUL-terminated source into destination,
    // at most size bytes including the terminator. An escape pair is never
    // split: when the room runs out the text ends before the pair. Returns
    // the length of the source. With size 0 nothing is written.
    static std::size_t escapeString(const char* source, char* destination, std::size_t size);

    // The length of the escaped form of source, without the terminator.
    static std::size_t escapedLength(const char* source);

    // Appends the escaped form of source to out, which grows as needed.
    static void appendEscaped(String& out, const char* source);

    // Writes the decoded form of the NUL-terminated source, at most size
    // bytes including the terminator. The decoded form is never longer than
    // the source, so strlen(source) + 1 bytes always suffice. Returns the
    // length of the source.
    static std::size_t unescapeString(const char* source, char* destination, std::size_t size);

    // The length of the decoded form of source, without the terminator.
    static std::size_t unescapedLength(const char* source);
};
