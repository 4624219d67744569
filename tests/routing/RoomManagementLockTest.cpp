/*
 * Pins the ownership rules of the room management lock: its holder may take it again, each thread
 * asks only about itself, and another thread cannot release it.
 */
#include "routing/RoomManagementLock.h"
#include "runtime/LockGuard.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(RoomManagementLock, KnowsWhetherTheCallingThreadHoldsIt)
{
    RoomManagementLock lock;
    EXPECT_FALSE(lock.isHeldByCurrentThread());
    {
        LockGuard outer(lock);
        {
            LockGuard inner(lock);
            EXPECT_TRUE(lock.isHeldByCurrentThread());
        }
        EXPECT_TRUE(lock.isHeldByCurrentThread());
        bool heldElsewhere = true;
        std::thread([&] { heldElsewhere = lock.isHeldByCurrentThread(); }).join();
        EXPECT_FALSE(heldElsewhere);
    }
    EXPECT_FALSE(lock.isHeldByCurrentThread());
}

TEST(RoomManagementLock, AnotherThreadCannotReleaseIt)
{
    RoomManagementLock lock;
    LockGuard guard(lock);
    // Starts at the success value, so the test fails unless unlock() reports an error.
    int result = 0;
    std::thread([&] { result = lock.unlock(); }).join();
    EXPECT_NE(result, 0);
    EXPECT_TRUE(lock.isHeldByCurrentThread());
}

}  // namespace
