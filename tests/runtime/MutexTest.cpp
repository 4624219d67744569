/*
 * Checks with LockProbe threads that a held mutex keeps another thread out and that releasing it
 * lets the thread in.
 */
#include "LockProbe.h"

#include "runtime/BxrMutex.h"
#include "runtime/LockGuard.h"
#include "runtime/Mutex.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

namespace {

using std::chrono::milliseconds;

TEST(Mutex, GuardExcludesOtherThreadsForItsScope)
{
    Mutex mutex;
    LockProbe* probe = nullptr;
    {
        LockGuard guard(&mutex);
        // On the heap because the probe has to outlive the guard: its destructor joins the thread,
        // which would never finish while this scope still holds the mutex.
        probe = new LockProbe([&mutex] { LockGuard inner(mutex); });
        EXPECT_FALSE(probe->acquiredWithin(milliseconds(30)));
    }
    EXPECT_TRUE(probe->acquiredWithin(kWaitTimeout));
    delete probe;
}

TEST(Mutex, ResultsAreThePosixNumbers)
{
    Mutex mutex;
    EXPECT_EQ(mutex.lock(), 0);
    EXPECT_EQ(mutex.unlock(), 0);

    bxr::Mutex inheriting;
    EXPECT_EQ(inheriting.lock(), 0);
    EXPECT_EQ(inheriting.unlock(), 0);
}

TEST(Mutex, PriorityInheritingMutexExcludesOtherThreads)
{
    bxr::Mutex mutex;
    mutex.lock();
    // Declared after the mutex, so the thread is joined before the mutex is destroyed. The probe
    // thread unlocks for itself, as the lock belongs to the thread that took it.
    LockProbe other([&mutex] {
        mutex.lock();
        mutex.unlock();
    });
    EXPECT_FALSE(other.acquiredWithin(milliseconds(30)));
    mutex.unlock();
    EXPECT_TRUE(other.acquiredWithin(kWaitTimeout));
}

}  // namespace
