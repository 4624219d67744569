#pragma once

#include <string>
#include <string_view>

namespace bxr {

// Text from outside the process (an EEPROM record, a board's answer, a
// client's SET, a file) is bytes; D-Bus, avahi and Qt take only UTF-8 and
// some of them end the process on anything else. Whatever goes to them
// passes through toValidUtf8 first, the one rule for every such place.

// The replacement character U+FFFD in UTF-8.
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Well-formed UTF-8: shortest forms only, no surrogates, nothing beyond
// U+10FFFF. NUL bytes are characters like any other.
bool isValidUtf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD: one for each
// maximal part that could begin a well-formed sequence (a truncated
// sequence is one), one for each byte that could not begin one (a lone
// continuation byte, 0xC0, 0xC1, 0xF5 to 0xFF). Valid text comes back
// unchanged.
std::string toValidUtf8(std::string_view text);

}  // namespace bxr
