#pragma once

#include <regex.h>

// A check of SET texts, with a POSIX extended regular expression offered to
// implementations.
class ValidableInterface
{
public:
    ValidableInterface();
    virtual ~ValidableInterface();
    ValidableInterface(const ValidableInterface&) = delete;
    ValidableInterface& operator=(const ValidableInterface&) = delete;

    virtual bool isValid(const char* text, unsigned int length) = 0;

protected:
    // Compiles pattern on the first call that succeeds and keeps using that
    // expression afterwards, whatever pattern later calls pass. The caller
    // serialises calls (the property lock).
    bool validateByRegex(const char* text, const char* pattern);

private:
    static constexpr unsigned int kErrorTextSize = 100;

    bool compiled_;
    regex_t expression_;
};
