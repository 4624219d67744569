/*
 * Packs a short history of error codes and two check flags into one word, and lets the destructor
 * stop on a result that was not looked at. Constructors, assignments and addError set the flags;
 * the readers clear them, even on const objects. Copying or assigning moves the duty to check to
 * the target. The process-wide level decides which leftover flags the destructor acts on.
 */
#include "runtime/ErrorCode.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

// Last: it retires <cassert>'s assert macro.
#include "runtime/OsSystem.h"

const ErrorCode::Ok ErrorCode::ok(true);
const ErrorCode::Ok ErrorCode::ok_noCheckRequired(false);
std::atomic<ErrorCode::CheckLevel> ErrorCode::globalCheckLevel{ErrorCode::CheckNone};

namespace {
constexpr unsigned int kOsErrorBufferSize = 500;
}

// Codes of 15 and above all become 15, so that a code never spills into its neighbour's four bits.
std::uint32_t ErrorCode::clampCode(unsigned int code)
{
    return code >= kMaxCode ? kMaxCode : code;
}

bool ErrorCode::unreadOnSuccess(const Ok& marker)
{
    // At CheckStrict even ok_noCheckRequired gives a word that must be read.
    return getGlobalCheckingLevel() == CheckStrict ? true : marker.checkRequired;
}

void ErrorCode::setFlags(bool unhandled, bool unread)
{
    word_ &= ~kFlagMask;
    if (unhandled) {
        word_ |= kUnhandledBit;
    }
    if (unread) {
        word_ |= kUnreadBit;
    }
}

ErrorCode::ErrorCode() : word_(kUnreadBit) {}

ErrorCode::ErrorCode(unsigned int code) : word_(clampCode(code))
{
    setFlags(code != 0, true);
}

ErrorCode::ErrorCode(const Ok& marker) : word_(0)
{
    setFlags(false, unreadOnSuccess(marker));
}

// The copy starts unread even if the source was already read; only the unhandled flag depends on
// the source.
ErrorCode::ErrorCode(const ErrorCode& other) : word_(other.stack())
{
    setFlags((other.word_ & kUnhandledBit) != 0, true);
    other.clearFlags();
}

ErrorCode& ErrorCode::operator=(const ErrorCode& other)
{
    if (this == &other) {
        return *this;  // clearing the "source" would drop our own duty to check
    }
    // Unlike the copy constructor, this takes both flags exactly as they are, replacing the
    // target's own.
    word_ = (word_ & ~(kStackMask | kFlagMask)) | (other.word_ & (kStackMask | kFlagMask));
    other.clearFlags();
    return *this;
}

// Drops the codes collected so far, unseen errors included.
ErrorCode& ErrorCode::operator=(const Ok& marker)
{
    word_ &= ~kStackMask;
    setFlags(false, unreadOnSuccess(marker));
    return *this;
}

ErrorCode::~ErrorCode()
{
    const CheckLevel level = getGlobalCheckingLevel();
    if (level != CheckNone && (word_ & kUnhandledBit) != 0) {
        Os::System::verify(false, "ErrorCode not checked and an unhandled error is in it");
    }
    if (level > CheckUnhandled && (word_ & kUnreadBit) != 0) {
        Os::System::verify(false, "ErrorCode not checked");
    }
}

ErrorCode& ErrorCode::addError(unsigned int code)
{
    // An eighth code pushes the oldest out. Stack 0x21 with code 3 added becomes 0x213; adding 0
    // still shifts, giving 0x210.
    std::uint32_t shifted = (stack() << kCodeBits) & kStackMask;
    std::uint32_t newStack = shifted | clampCode(code);
    word_ = (word_ & ~kStackMask) | newStack;
    setFlags(newStack != 0, true);
    return *this;
}

bool ErrorCode::hasError() const
{
    clearFlags();
    return stack() != 0;
}

unsigned int ErrorCode::getValue() const
{
    clearFlags();
    return stack();
}

unsigned int ErrorCode::getLastError() const
{
    clearFlags();
    return stack() & kMaxCode;
}

const ErrorCode& ErrorCode::ignoreErrorCheck() const
{
    clearFlags();
    return *this;
}

bool ErrorCode::isSame(const ErrorCode& other) const
{
    // Compares the whole stack, not just the newest code, and marks both words as read.
    return getValue() == other.getValue();
}

void ErrorCode::assertError(const char* message) const
{
    if (hasError()) {
        osError(message);
    }
}

void ErrorCode::osError(const char* message) const
{
    char text[kOsErrorBufferSize];
    std::snprintf(text, sizeof(text), "ErrorCode: 0x%08" PRIX32 ", message: %s", stack(),
                  message != nullptr ? message : "");
    Os::System::error(text);
    std::abort();  // error() does not return; keeps the noreturn promise honest
}

void ErrorCode::setGlobalCheckingLevel(CheckLevel level)
{
    globalCheckLevel.store(level, std::memory_order_relaxed);
}

ErrorCode::CheckLevel ErrorCode::getGlobalCheckingLevel()
{
    return globalCheckLevel.load(std::memory_order_relaxed);
}
