/*
 * Turns an error code into a fixed text by using it as a table index, so the order of the texts
 * must follow the code values.
 */
#include "runtime/Bx3ErrorCodes.h"

namespace {
const char* const kTexts[] = {
    "Unknown error",  // 0 has no text of its own
    "Syntax error",
    "Not exists",
    "Already exists",
    "Invalid value",
    "Illegal parameter count",
    "Illegal operation",
    "Access denied",
    "Timeout",
    "Command too long",
    "Internal error",
    "Not implemented",
    "Node disabled or standby mode active",
};
constexpr unsigned int kTextCount = sizeof(kTexts) / sizeof(kTexts[0]);
}  // namespace

const char* getErrorCodeString(Bx3ErrorCodes_t code)
{
    // As an unsigned index a negative code would become huge and get the text of entry 0.
    unsigned int index = code;
    return index < kTextCount ? kTexts[index] : kTexts[0];
}
