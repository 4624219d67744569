/*
 * Checks texts against a regular expression that is compiled once, kept for later calls and freed
 * with the object.
 */
#include "objecttree/ValidableInterface.h"

ValidableInterface::ValidableInterface() : compiled_(false), expression_() {}

ValidableInterface::~ValidableInterface()
{
    // After a failed regcomp the expression's content is undefined and must not be freed.
    if (compiled_) {
        regfree(&expression_);
    }
}

bool ValidableInterface::validateByRegex(const char* text, const char* pattern)
{
    if (text == nullptr) {
        return false;
    }
    if (!compiled_) {
        if (pattern == nullptr || regcomp(&expression_, pattern, REG_EXTENDED) != 0) {
            return false;  // the next call tries again
        }
        compiled_ = true;
    }
    // Matches anywhere in the text: "a" accepts "cat", "^a$" does not.
    int result = regexec(&expression_, text, 0, nullptr, 0);
    if (result == 0) {
        return true;
    }
    if (result != REG_NOMATCH) {
        char message[kErrorTextSize];
        regerror(result, &expression_, message, sizeof(message));
    }
    return false;
}
