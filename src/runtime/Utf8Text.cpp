#include "runtime/Utf8Text.h"

#include <cstddef>

namespace bxr {

namespace {

// How many bytes of a well-formed sequence start at `at` (the whole
// sequence when it is complete), and whether it is complete. A byte that
// cannot begin a sequence gives length 0.
struct Prefix
{
    std::size_t length;
    bool complete;
};

Prefix wellFormedPrefix(std::string_view text, std::size_t at)
{
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80) {
        return {1, true};
    }
    std::size_t follow = 0;
    // The second byte's range narrows where a wider one would allow an
    // overlong form, a surrogate or a code point beyond U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (first >= 0xC2 && first <= 0xDF) {
        follow = 1;
    } else if (first >= 0xE0 && first <= 0xEF) {
        follow = 2;
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        follow = 3;
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {0, false};
    }
    std::size_t length = 1;
    while (length <= follow && at + length < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + length]);
        const unsigned char from = length == 1 ? low : 0x80;
        const unsigned char to = length == 1 ? high : 0xBF;
        if (next < from || next > to) {
            break;
        }
        ++length;
    }
    return {length, length == follow + 1};
}

}  // namespace

bool isValidUtf8(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const Prefix prefix = wellFormedPrefix(text, at);
        if (!prefix.complete) {
            return false;
        }
        at += prefix.length;
    }
    return true;
}

std::string toValidUtf8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const Prefix prefix = wellFormedPrefix(text, at);
        if (prefix.complete) {
            valid.append(text.substr(at, prefix.length));
            at += prefix.length;
        } else {
            valid.append(kReplacementCharacter);
            at += prefix.length == 0 ? 1 : prefix.length;
        }
    }
    return valid;
}

}  // namespace bxr
