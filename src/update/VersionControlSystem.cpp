/*
 * Reads the type and value texts of a version-control id into a typed 64-bit number. parseHex does
 * the strict reading, and both isValueText and createFromString go through it, so a check and a
 * later conversion agree.
 */
#include "update/VersionControlSystem.h"

#include <cctype>

namespace {

constexpr unsigned int kMaxHexDigits = 16;

// Whole text only: blanks, a sign or "0x" make it no number.
bool parseHex(const std::string& text, uint64_t* value)
{
    std::string::size_type start = 0;
    // Leading zeros do not count towards the digit limit; the last character is kept, so "000"
    // still reads as 0.
    while (start + 1 < text.size() && text[start] == '0') {
        ++start;
    }
    if (text.empty() || text.size() - start > kMaxHexDigits) {
        return false;
    }
    uint64_t result = 0;
    for (std::string::size_type i = start; i < text.size(); ++i) {
        const auto digit = static_cast<unsigned char>(text[i]);
        if (std::isxdigit(digit) == 0) {
            return false;
        }
        const int lower = std::tolower(digit);
        const uint64_t nibble = lower >= 'a' ? static_cast<uint64_t>(lower - 'a' + 10)
                                             : static_cast<uint64_t>(lower - '0');
        // Each digit adds four bits: "1aF" goes 1, 0x1A, 0x1AF, and 16 digits fill the 64 bits
        // exactly.
        result = result << 4 | nibble;
    }
    *value = result;
    return true;
}

}  // namespace

bool VersionControlSystem::isValueText(const std::string& valueText)
{
    uint64_t value = 0;
    return parseHex(valueText, &value);
}

VersionControlSystem VersionControlSystem::createFromString(const std::string& typeText,
                                                            const std::string& valueText)
{
    std::string upper;
    for (char c : typeText) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    uint64_t value = 0;
    if (!parseHex(valueText, &value)) {
        return VersionControlSystem();
    }
    return VersionControlSystem(upper == "SVN_REVISION" ? svnRevision : gitHash, value);
}
