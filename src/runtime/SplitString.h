#pragma once

#include <string>
#include <vector>

// Cuts the text at every occurrence of the delimiter. Pieces between two
// delimiters are kept even when empty; an empty rest after the last one is
// not: "a  b" at " " gives "a", "", "b"; "a b " gives "a", "b".
std::vector<std::string> splitString(const std::string& text, const std::string& delimiter);

// True for a non-empty text of the digits 0 to 9 only.
bool isNumericString(const std::string& text);

// True for a non-empty text whose every character is one of `characters`.
bool containsOnlyCharacters(const std::string& text, const std::string& characters);
