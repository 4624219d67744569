/*
 * Returns case-changed copies, converted byte by byte in the current C locale, so multi-byte
 * characters are not handled as units.
 */
#include "runtime/StringManipulation.h"

#include <algorithm>
#include <cctype>

namespace Helpers {

std::string StringManipulation::ToLower(const std::string& text)
{
    std::string result(text);
    // Taking unsigned char matters: tolower() is undefined for negative values other than EOF.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return result;
}

std::string StringManipulation::ToUpper(const std::string& text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(toupper(c)); });
    return result;
}

}  // namespace Helpers
