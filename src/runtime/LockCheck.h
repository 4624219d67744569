#pragma once

#include <atomic>

// Asserts, in code, what a comment says about locks: that the caller holds a
// lock, or that a lock later in the lock order is not held yet. On in debug
// builds and in every test program (tests/support/TestMain.cpp); the
// daemon's optimised build skips the checks, the owners are kept anyway.
// A failed check stops the process with the lock's role in the message.
class LockCheck
{
public:
    LockCheck() = delete;

    static void setEnabled(bool enabled) { checking.store(enabled, std::memory_order_relaxed); }
    static bool isEnabled() { return checking.load(std::memory_order_relaxed); }

    // For Mutex and RecursiveMutex (anything with isHeldByCurrentThread).
    template <typename L>
    static void assertHeld(const L& lock, const char* role)
    {
        if (isEnabled() && !lock.isHeldByCurrentThread()) {
            fail("not held", role);
        }
    }
    template <typename L>
    static void assertNotHeld(const L& lock, const char* role)
    {
        if (isEnabled() && lock.isHeldByCurrentThread()) {
            fail("held against the lock order", role);
        }
    }

private:
    [[noreturn]] static void fail(const char* what, const char* role);

    static std::atomic<bool> checking;
};
