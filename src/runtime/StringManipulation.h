/*
 * Stateless case conversion that leaves its argument unchanged and returns a copy.
 */
#pragma once

#include <string>

namespace Helpers {

class StringManipulation
{
public:
    static std::string ToLower(const std::string& text);
    static std::string ToUpper(const std::string& text);
};

}  // namespace Helpers
