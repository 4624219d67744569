/*
 * Translates EDID kinds to letters and back, and parses ids such as U12 for callers that walk a
 * list. One name table serves both directions, so its order must match the values of Type. parseId
 * writes its outputs only once the whole id has been accepted.
 */
#include "edid/EdidType.h"

#include <cctype>
#include <limits>

namespace {
const char* const kNames[] = {"F", "D", "U", "E", "X"};
// Leaves out X, the last name, which is the answer for a kind out of range.
constexpr unsigned kKinds = 4;
}  // namespace

char EdidType::getCharByType(Type type)
{
    return getNameByType(type)[0];
}

const char* EdidType::getNameByType(Type type)
{
    return kNames[type < kKinds ? type : X];
}

EdidType::Type EdidType::getTypeByChar(char letter)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (unsigned kind = 0; kind < kKinds; ++kind) {
        if (kNames[kind][0] == upper) {
            return static_cast<Type>(kind);
        }
    }
    return X;
}

const char* EdidType::parseId(const char* text, Type* type, unsigned* index)
{
    if (text == nullptr || type == nullptr || index == nullptr) {
        return nullptr;
    }
    const Type kind = getTypeByChar(text[0]);
    if (kind == X || text[0] == '\0') {
        return nullptr;
    }
    const char* digit = text + 1;
    if (!std::isdigit(static_cast<unsigned char>(*digit))) {
        return nullptr;
    }
    unsigned long number = 0;
    for (; std::isdigit(static_cast<unsigned char>(*digit)); ++digit) {
        number = number * 10 + static_cast<unsigned long>(*digit - '0');
        if (number > std::numeric_limits<unsigned>::max()) {
            return nullptr;
        }
    }
    *type = kind;
    *index = static_cast<unsigned>(number) - 1U;
    // For "U12;" the kind is U, the index 11, and the result points at the ";".
    return digit;
}
