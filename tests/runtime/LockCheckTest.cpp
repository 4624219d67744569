/*
 * Checks that the project's mutexes know which thread holds them, and that LockCheck stops the
 * process when a lock rule is broken. The first tests cover ownership through guards, condition
 * waits and recursive locking. The later ones give mutexes a LockPlace and take them in and
 * against the order of those places. Violations end the process, so they run as death tests in a
 * child process, which needs the checks to be switched on.
 */
#include "runtime/LockCheck.h"
#include "runtime/LockGuard.h"
#include "runtime/Mutex.h"
#include "runtime/RecursiveMutex.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Both mutexes of the project know their owner.
template <typename T>
class LockOwnerTest : public ::testing::Test
{
};

using OwnedLocks = ::testing::Types<Mutex, RecursiveMutex>;
// The typed tests below run once for Mutex and once for RecursiveMutex.
TYPED_TEST_SUITE(LockOwnerTest, OwnedLocks);

// Asks a second thread whether it is the holder. The result starts as true, so a thread that
// failed to set it would fail the test, and the join makes its write visible here.
template <typename T>
bool heldOnAnotherThread(const T& lock)
{
    bool result = true;
    std::thread other([&] { result = lock.isHeldByCurrentThread(); });
    other.join();
    return result;
}

TYPED_TEST(LockOwnerTest, OnlyTheOwningThreadIsTheHolderAndOnlyUntilItUnlocks)
{
    TypeParam lock;
    EXPECT_FALSE(lock.isHeldByCurrentThread());
    {
        LockGuard guard(lock);
        EXPECT_TRUE(lock.isHeldByCurrentThread());
        EXPECT_FALSE(heldOnAnotherThread(lock));
    }
    EXPECT_FALSE(lock.isHeldByCurrentThread());
}

TYPED_TEST(LockOwnerTest, AWaitOnAConditionGivesTheLockUp)
{
    TypeParam lock;
    // The plain std::condition_variable accepts only std::mutex; this one works with any type that
    // has lock and unlock.
    std::condition_variable_any changed;
    bool ready = false;
    bool heldByNotifier = false;
    // Locked before the thread starts, so the notifier can't get in until the wait gives the lock
    // up. The notification can't be missed, and ownership has to pass to the notifier and back.
    std::unique_lock<TypeParam> guard(lock);
    std::thread other([&] {
        std::lock_guard<TypeParam> inner(lock);
        heldByNotifier = lock.isHeldByCurrentThread();
        ready = true;
        changed.notify_all();
    });
    changed.wait(guard, [&] { return ready; });
    EXPECT_TRUE(heldByNotifier);
    EXPECT_TRUE(lock.isHeldByCurrentThread());
    guard.unlock();
    other.join();
}

TEST(RecursiveMutexOwnerTest, IsHeldUntilTheLastUnlock)
{
    RecursiveMutex lock;
    // Two locks need two unlocks: after the first one the thread is still the owner.
    lock.lock();
    lock.lock();
    lock.unlock();
    EXPECT_TRUE(lock.isHeldByCurrentThread());
    lock.unlock();
    EXPECT_FALSE(lock.isHeldByCurrentThread());
}

TEST(LockCheckTest, PassesWhatTheCommentsSay)
{
    Mutex lock;
    LockCheck::assertNotHeld(lock, "free");
    LockGuard guard(lock);
    LockCheck::assertHeld(lock, "held");
}

TEST(LockCheckDeathTest, StopsOnALockThatIsNotHeldOrHeldTooEarly)
{
    // With the checks off, the statements below would run through and the death tests would fail
    // for the wrong reason.
    ASSERT_TRUE(LockCheck::isEnabled());
    Mutex lock;
    EXPECT_DEATH(LockCheck::assertHeld(lock, "the test's lock"), "Lock not held: the test's lock");
    EXPECT_DEATH(
        {
            LockGuard guard(lock);
            LockCheck::assertNotHeld(lock, "the test's lock");
        },
        "Lock held against the lock order: the test's lock");
}

// Two locks of the orders, the first placed before the second.
struct PlacedPair
{
    const char* name;
    LockPlace earlier;
    LockPlace later;
};

// In each pair the first place must be taken before the second. One test takes them in this order
// and another reversed.
const PlacedPair kPlacedPairs[] = {
    {"machine, then link", LockPlace::boardMachine, LockPlace::boardLink},
    {"roommgm_lock, then crosspoint", LockPlace::switching, LockPlace::crosspoint},
    {"chip driver, then SPI controller", LockPlace::chipDriver, LockPlace::spiController},
    {"EDID management, then handler", LockPlace::edidManagement, LockPlace::edidHandler},
};

TEST(LockOrderTest, PlacedLocksTakenInTheirOrderPass)
{
    for (const PlacedPair& pair : kPlacedPairs) {
        SCOPED_TRACE(pair.name);
        // Recursive, because the same thread takes it a second time below while it holds the later
        // lock.
        RecursiveMutex earlier(pair.earlier);
        Mutex later(pair.later);
        Mutex unplaced;
        LockGuard first(earlier);
        LockGuard second(later);
        // Taking the first again is no wait: it is not checked again.
        LockGuard again(earlier);
        // A mutex without a place is outside the order and may be taken under any of the others.
        LockGuard third(unplaced);
    }
}

TEST(LockOrderTest, LocksOfOnePlaceAndReleasedLocksDoNotCount)
{
    Mutex machineA(LockPlace::boardMachine);
    Mutex machineB(LockPlace::boardMachine);
    Mutex stream(LockPlace::boardStream);
    {
        // Two machines have the same place, so neither counts as earlier and both may be held
        // together.
        LockGuard a(machineA);
        LockGuard b(machineB);
    }
    // Released out of the order they were taken in: whichever entry were
    // left behind, the machine could not be taken after them.
    Mutex link(LockPlace::boardLink);
    link.lock();
    stream.lock();
    link.unlock();
    stream.unlock();
    LockGuard again(machineA);
}

TEST(LockOrderDeathTest, AnEarlierLockTakenUnderALaterOneStopsTheProcessNamingBoth)
{
    ASSERT_TRUE(LockCheck::isEnabled());
    // The mutexes are made inside the death statement, so the reversed locking happens in the
    // child and leaves nothing held here. The message names the lock being taken first and then
    // the one already held.
    for (const PlacedPair& pair : kPlacedPairs) {
        SCOPED_TRACE(pair.name);
        EXPECT_DEATH(
            {
                Mutex earlier(pair.earlier);
                RecursiveMutex later(pair.later);
                LockGuard second(later);
                LockGuard first(earlier);
            },
            std::string("Lock taken against the lock order: ") + lockPlaceName(pair.earlier) +
                ", while " + lockPlaceName(pair.later) + " is held");
    }
}

TEST(LockCheckTest, ChecksNothingWhenSwitchedOff)
{
    Mutex lock;
    // The lock is not held, so assertHeld would end the process if the switch had no effect. The
    // checks go back on at the end because the setting outlives this test and the death tests rely
    // on it.
    LockCheck::setEnabled(false);
    LockCheck::assertHeld(lock, "ignored");
    LockCheck::setEnabled(true);
}

}  // namespace
