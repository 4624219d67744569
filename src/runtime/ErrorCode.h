#pragma once

#include <atomic>
#include <cstdint>

// Result word of the internal interfaces (buses, storage, identity records).
// It keeps the last seven 4-bit codes, newest in bits 0-3, and two flags that
// let a strict build catch a result that nobody looked at: "unhandled" while
// an unseen error is in the stack, "unread" while any unseen value is. The
// flags travel with the value: a copy takes them over and clears the source,
// so only one of two words can trip the destructor's check.
class ErrorCode
{
public:
    // Marker for building a success word.
    class Ok
    {
    public:
        explicit Ok(bool required) : checkRequired(required) {}
        bool checkRequired;
    };

    enum CheckLevel {
        CheckNone = 0,       // nothing is checked (the daemon runs like this)
        CheckUnhandled = 1,  // an unseen error stops the process
        CheckUnread = 2,     // in addition, any unseen value does
        CheckStrict = 3,     // like 2, and every success word must be read
    };

    static const Ok ok;
    static const Ok ok_noCheckRequired;

    ErrorCode();
    explicit ErrorCode(unsigned int code);
    ErrorCode(const Ok& marker);  // implicit so that "return ErrorCode::ok;" works
    ErrorCode(const ErrorCode& other);
    ErrorCode& operator=(const ErrorCode& other);
    ErrorCode& operator=(const Ok& marker);
    ~ErrorCode();

    ErrorCode& addError(unsigned int code);

    // Every reader counts as having looked at the result: it clears both flags.
    bool hasError() const;
    unsigned int getValue() const;
    unsigned int getLastError() const;
    const ErrorCode& ignoreErrorCheck() const;
    bool isSame(const ErrorCode& other) const;

    void assertError(const char* message) const;
    [[noreturn]] void osError(const char* message) const;

    static void setGlobalCheckingLevel(CheckLevel level);
    static CheckLevel getGlobalCheckingLevel();

private:
    static constexpr std::uint32_t kStackMask = 0x0FFFFFFFu;
    static constexpr std::uint32_t kUnhandledBit = 1u << 28;
    static constexpr std::uint32_t kUnreadBit = 1u << 29;
    static constexpr std::uint32_t kFlagMask = kUnhandledBit | kUnreadBit;
    static constexpr unsigned int kCodeBits = 4;
    static constexpr unsigned int kMaxCode = 15;

    static std::uint32_t clampCode(unsigned int code);
    static bool unreadOnSuccess(const Ok& marker);
    std::uint32_t stack() const { return word_ & kStackMask; }
    void setFlags(bool unhandled, bool unread);
    void clearFlags() const { word_ &= ~kFlagMask; }

    // One word so that the result is returned in a register. Bits 30-31 are
    // not used and every operation leaves them as they are.
    mutable std::uint32_t word_;

    // Read by every word's destructor on any thread; set once at start-up.
    static std::atomic<CheckLevel> globalCheckLevel;
};

static_assert(sizeof(ErrorCode) == 4, "ErrorCode must stay one 32-bit word");
