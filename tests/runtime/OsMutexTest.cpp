/*
 * Checks Os::Mutex, the scoped Os::LockGuard and the process-wide interrupt lock. Ownership is
 * tested with second threads that are joined before their result is read, and failing calls are
 * tested as death tests.
 */
#include <gtest/gtest.h>

#include "runtime/OsLockGuard.h"
#include "runtime/OsMutex.h"
#include "runtime/OsSystem.h"
#include "runtime/PlatformInterruptLock.h"

#include <atomic>
#include <thread>

namespace {

TEST(OsMutex, TryLockIsRecursiveForTheOwnerAndRefusesOthersAtOnce)
{
    Os::Mutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.tryLock());

    bool otherGotIt = true;
    std::thread other([&] { otherGotIt = mutex.tryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);

    // The owner took the lock twice, by lock and by tryLock, so it takes two unlocks before
    // another thread can get in.
    mutex.unlock();
    mutex.unlock();
    std::thread later([&] {
        otherGotIt = mutex.tryLock();
        if (otherGotIt) {
            mutex.unlock();
        }
    });
    later.join();
    EXPECT_TRUE(otherGotIt);
}

TEST(OsMutex, GuardLocksAnythingWithLockAndUnlock)
{
    struct CountingBus
    {
        int locks = 0;
        int unlocks = 0;
        void lock() { ++locks; }
        void unlock() { ++unlocks; }
    } bus;
    {
        Os::LockGuard<CountingBus> guard(&bus);
        EXPECT_EQ(bus.locks, 1);
        EXPECT_EQ(bus.unlocks, 0);
    }
    EXPECT_EQ(bus.unlocks, 1);

    Os::Mutex mutex;
    {
        // Locks through the Os::Lock type instead of the concrete mutex class.
        Os::LockGuard<Os::Lock> guard(mutex);
    }
    EXPECT_TRUE(mutex.tryLock());
    mutex.unlock();
}

// A driver lock that fails leaves the bus in an unknown state: the process
// stops with the lock's own message.
TEST(OsMutexDeathTest, FailingPosixCallStopsTheProcess)
{
    // The statement runs in a child process, so its end does not stop the test program.
    EXPECT_DEATH(
        {
            Os::Mutex mutex;
            mutex.unlock();
        },
        "FATAL ERROR: Mutex unlock error\n");
    // The mutex is still locked when it goes out of scope, so it is the destructor that fails
    // here.
    EXPECT_DEATH(
        {
            Os::Mutex mutex;
            mutex.lock();
        },
        "FATAL ERROR: Mutex destroy error\n");
    EXPECT_DEATH(
        {
            Os::Platform::PlatformInterruptLock lock;
            lock.unlock();
        },
        "FATAL ERROR: Virtual interrupt lock unlock error\n");
}

TEST(OsMutex, ProcessWideInterruptLockIsUsable)
{
    Os::System::interruptLock.lock();
    // The second lock on the same thread would hang if this lock were not recursive.
    Os::System::interruptLock.lock();
    Os::System::interruptLock.unlock();
    Os::System::interruptLock.unlock();
}

}  // namespace
