#include "LockProbe.h"

#include "runtime/BxrRecursiveMutex.h"
#include "runtime/OsMutex.h"
#include "runtime/PlatformInterruptLock.h"
#include "runtime/RecursiveMutex.h"
#include "support/WaitTimeout.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;

// Every recursive lock of the three families: a second lock by the owner
// must not block, and the lock is held until unlocked as often.
template <typename T>
class RecursiveLockTest : public ::testing::Test
{
};

using RecursiveLocks = ::testing::Types<RecursiveMutex, Os::Mutex, bxr::RecursiveMutex,
                                        Os::Platform::PlatformInterruptLock>;
TYPED_TEST_SUITE(RecursiveLockTest, RecursiveLocks);

TYPED_TEST(RecursiveLockTest, HeldUntilUnlockedAsOftenAsLocked)
{
    TypeParam lock;
    lock.lock();
    lock.lock();

    LockProbe other([&lock] {
        lock.lock();
        lock.unlock();
    });
    EXPECT_FALSE(other.acquiredWithin(milliseconds(30)));
    lock.unlock();
    EXPECT_FALSE(other.acquiredWithin(milliseconds(30)));
    lock.unlock();
    EXPECT_TRUE(other.acquiredWithin(kWaitTimeout));
}

}  // namespace
