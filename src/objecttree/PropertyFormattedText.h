#pragma once

#include "objecttree/Property.h"
#include "objecttree/ValidableInterface.h"
#include "runtime/LockGuard.h"

#include <cstdio>
#include <memory>

// A text printed from a printf format (fixed by the code, never taken from
// a client); a SET text must pass the subclass's isValid.
class PropertyFormattedText : public Property, public ValidableInterface
{
public:
    static constexpr unsigned int kInitialBufferSize = 64;

    PropertyFormattedText(const char* name, const char* format);
    ~PropertyFormattedText() override;

    // Prints the arguments with the format; announces a different result.
    template <typename... Args>
    [[nodiscard]] Bx3ErrorCodes_t setValue(Args... args)
    {
        LockGuard guard(getLock());
        std::unique_ptr<char[]> printed(new char[size_]());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        std::snprintf(printed.get(), size_, format_.get(), args...);
#pragma GCC diagnostic pop
        storeIfChanged(printed.get());
        return BX3_OK;
    }

    // Reads the value back with the format; the number of items assigned.
    template <typename... Args>
    int getValue(Args... args)
    {
        LockGuard guard(getLock());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
        return std::sscanf(value_.get(), format_.get(), args...);
#pragma GCC diagnostic pop
    }

    // The buffer size, terminator included; does not notify.
    void setMaxLength(unsigned int size);

    // 4 when isValid refuses the text; a valid text is cut to the buffer.
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override;
    [[nodiscard]] Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) override;
    bool filterForbiddenCharacters() const override;
    unsigned int getValueTextSize() override;

private:
    // Both store the text cut to the buffer and announce it; caller holds
    // the lock.
    void store(const char* text);
    void storeIfChanged(const char* text);

    std::unique_ptr<char[]> value_;
    std::unique_ptr<char[]> format_;
    unsigned int size_;
};
