#pragma once

#include "objecttree/StringList.h"
#include "runtime/Bx3ErrorCodes.h"

class Method;

// The split argument texts of one CALL, in request order.
class ArgumentList : public StringList
{
public:
    ArgumentList() = default;
    // Split at every ",", empty pieces included.
    explicit ArgumentList(const char* text);
    ~ArgumentList() override = default;

    // The CALL argument splitter: appends the (already unescaped) arguments
    // in text for method to list. The count of the method decides:
    //   0  the text must be empty (else 5);
    //   1  the whole text is the argument, commas included;
    //   2+ the text is cut at ","; empty text or a piece count other than
    //      the method's gives 5 and a trailing "," gives 1. At two commas in
    //      a row the rest from the second one on is the last piece.
    // Nothing is appended on failure. The protocol's field parser offers
    // this as its getMethodArgumentList.
    [[nodiscard]] static Bx3ErrorCodes_t splitMethodArguments(const Method* method,
                                                              const char* text, ArgumentList* list);
};
