/*
 * Cuts the argument text of a CALL into list elements, led by the method's argument count. The
 * checks come before the first append, and elements already in the list stay in front of the new
 * ones.
 */
#include "objecttree/ArgumentList.h"

#include "objecttree/Method.h"
#include "runtime/TextFunctions.h"

#include <cstring>
#include <list>

namespace {
constexpr char kArgumentSeparator = ',';
}

ArgumentList::ArgumentList(const char* text) : StringList(text, kArgumentSeparator) {}

Bx3ErrorCodes_t ArgumentList::splitMethodArguments(const Method* method, const char* text,
                                                   ArgumentList* list)
{
    if (method == nullptr || list == nullptr) {
        return BX3_INTERNAL_ERROR;
    }
    if (text == nullptr) {
        text = "";
    }
    unsigned int count = method->getArgumentCount();
    size_t length = std::strlen(text);

    if (count == 0) {
        return length == 0 ? BX3_OK : BX3_ILLEGAL_PARAMETER_COUNT;
    }
    // Empty text still counts as one, empty, argument here, and "a,b" arrives as a single element.
    if (count == 1) {
        list->pushBackElement(text);
        return BX3_OK;
    }
    if (length == 0) {
        return BX3_ILLEGAL_PARAMETER_COUNT;
    }
    // Tested before the count, so "a,b," is a syntax error for a method with two arguments and for
    // one with three.
    if (text[length - 1] == kArgumentSeparator) {
        return BX3_SYNTAX_ERROR;
    }
    std::list<String> pieces = explodeString(String(text), kArgumentSeparator, false);
    if (pieces.size() != count) {
        return BX3_ILLEGAL_PARAMETER_COUNT;
    }
    for (const String& piece : pieces) {
        list->pushBackElement(piece.data());
    }
    return BX3_OK;
}
