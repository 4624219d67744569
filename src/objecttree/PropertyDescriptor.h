#pragma once

#include <string>

// A snapshot of one property for a GET, GETALL or SET reply.
struct PropertyDescriptor
{
    // Room of the name field, terminator included: names are cut to 63.
    static constexpr unsigned int kNameSize = 64;

    char name[kNameSize] = {};
    // Sized from the value itself: a long binary value must reach the reply
    // whole instead of failing or being cut at a fixed field size.
    std::string value;
    bool readOnly = false;
    bool isVirtual = false;
    // Asks the reply generator to drop the bytes a client cannot take.
    bool filterForbiddenCharacters = false;
};
