/*
 * Turns hex text into raw byte strings and back, so that tests can state and compare wire data
 * readably.
 */
#include "Uid2TestSupport.h"

#include <cstdio>
#include <cstdlib>

namespace uid2_test {

std::string bytes(const char* hex)
{
    std::string out;
    char* end = nullptr;
    for (const char* p = hex; *p != '\0'; p = end) {
        const unsigned long value = std::strtoul(p, &end, 16);
        // No digits left, for instance after a trailing blank. The end has not moved, so going on
        // would loop forever.
        if (end == p) {
            break;
        }
        out += static_cast<char>(value);
    }
    return out;
}

std::string hex(const std::string& bytes)
{
    std::string out;
    char pair[3];
    for (char byte : bytes) {
        // Without the cast a byte from 80 upwards could be sign-extended and print as FFFFFF80,
        // cut to "FF".
        std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(byte));
        out += out.empty() ? "" : " ";
        out += pair;
    }
    return out;
}

}  // namespace uid2_test
