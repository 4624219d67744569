#pragma once

#include "runtime/LockPlace.h"

#include <atomic>

// Asserts, in code, what a comment says about locks: that the caller holds a
// lock, or that a lock later in the lock order is not held yet. On in debug
// builds and in every test program (tests/support/TestMain.cpp); the
// daemon's optimised build skips the checks, the owners are kept anyway.
// A failed check stops the process with the lock's role in the message.
//
// It also keeps, per thread, the placed locks (LockPlace.h) the thread
// holds, and stops the process when one is taken while a lock of a later
// place is held: the orders are checked wherever such a lock is taken, not
// only where a comment asks for it.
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

    // Mutex and RecursiveMutex report their placed acquisitions: before they
    // wait (a broken order then stops the process instead of deadlocking
    // it), once the lock is theirs, and before its last release.
    static void willTake(LockPlace place)
    {
        if (place != LockPlace::none && isEnabled()) {
            checkOrder(place);
        }
    }
    static void taken(LockPlace place, const void* lock)
    {
        if (place != LockPlace::none && isEnabled()) {
            remember(place, lock);
        }
    }
    static void released(LockPlace place, const void* lock)
    {
        if (place != LockPlace::none) {
            forget(lock);
        }
    }

private:
    [[noreturn]] static void fail(const char* what, const char* role);
    static void checkOrder(LockPlace place);
    static void remember(LockPlace place, const void* lock);
    static void forget(const void* lock);

    static std::atomic<bool> checking;
};
