#include "runtime/TimerService.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class CountingCallback : public TimerService::CallbackInterface
{
public:
    explicit CountingCallback(std::function<void()> action = nullptr) : action_(std::move(action))
    {}
    void tick() override
    {
        inTick = true;
        ++ticks;
        if (action_) {
            action_();
        }
        inTick = false;
    }

    std::atomic<int> ticks{0};
    std::atomic<bool> inTick{false};

private:
    std::function<void()> action_;
};

class TimerServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(service_.start(), 0); }
    void TearDown() override { service_.stop(); }

    TimerService service_;
};

TEST_F(TimerServiceTest, TicksAtItsPeriod)
{
    CountingCallback callback;
    ASSERT_EQ(service_.registerTimer(&callback, 100), 0);
    // Time passes on purpose: the ticks of one second are counted.
    std::this_thread::sleep_for(milliseconds(1000));
    service_.unregisterTimer(&callback);
    // 10 or 11 on a quiet machine; wide margins for a loaded one.
    EXPECT_GE(callback.ticks, 8);
    EXPECT_LE(callback.ticks, 12);
}

TEST_F(TimerServiceTest, SecondRegistrationIsRefusedAndDoesNotDoubleTheRate)
{
    CountingCallback callback;
    ASSERT_EQ(service_.registerTimer(&callback, 200), 0);
    EXPECT_EQ(service_.registerTimer(&callback, 200), -1);
    EXPECT_EQ(service_.registerTimer(nullptr, 200), -1);
    // Time passes on purpose: the ticks of one second are counted.
    std::this_thread::sleep_for(milliseconds(1000));
    service_.unregisterTimer(&callback);
    EXPECT_GE(callback.ticks, 3);
    EXPECT_LE(callback.ticks, 7);
}

TEST_F(TimerServiceTest, ZeroPeriodTicksOnce)
{
    CountingCallback callback;
    ASSERT_EQ(service_.registerTimer(&callback, 0), 0);
    ASSERT_TRUE(waitUntil([&] { return callback.ticks == 1; }));
    // Room for a second tick that must not come.
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(callback.ticks, 1);
    service_.unregisterTimer(&callback);
}

TEST_F(TimerServiceTest, UnregisteredCallbackIsNeverCalledAgain)
{
    CountingCallback stranger, callback;
    service_.unregisterTimer(&stranger);  // never registered: ignored
    ASSERT_EQ(service_.registerTimer(&callback, 20), 0);
    ASSERT_TRUE(waitUntil([&] { return callback.ticks >= 2; }));
    service_.unregisterTimer(&callback);
    const int ticks = callback.ticks;
    // Room for ten more periods, none of which may tick.
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(callback.ticks, ticks);
    EXPECT_EQ(stranger.ticks, 0);
    // The same callback may come back.
    ASSERT_EQ(service_.registerTimer(&callback, 20), 0);
    EXPECT_TRUE(waitUntil([&] { return callback.ticks > ticks; }));
    service_.unregisterTimer(&callback);
}

// The caller destroys a callback right after unregistering it, so
// unregisterTimer must wait out a tick that is running.
TEST_F(TimerServiceTest, UnregisterWaitsForARunningTick)
{
    std::atomic<bool> release{false};
    CountingCallback callback([&] {
        while (!release) {
            usleep(1000);
        }
    });
    ASSERT_EQ(service_.registerTimer(&callback, 50), 0);
    ASSERT_TRUE(waitUntil([&] { return callback.inTick.load(); }));
    std::thread releaser([&] {
        // Late enough that unregisterTimer is waiting by then.
        std::this_thread::sleep_for(milliseconds(200));
        release = true;
    });
    service_.unregisterTimer(&callback);
    EXPECT_FALSE(callback.inTick);
    EXPECT_TRUE(release);
    releaser.join();
}

// A tick may (de)register timers, its own included, without deadlocking
// the service.
TEST_F(TimerServiceTest, TickMayRegisterAndUnregister)
{
    CountingCallback spawned;
    CountingCallback* self = nullptr;
    CountingCallback spawner([&] {
        EXPECT_EQ(service_.registerTimer(&spawned, 20), 0);
        service_.unregisterTimer(self);
    });
    self = &spawner;
    ASSERT_EQ(service_.registerTimer(&spawner, 20), 0);
    EXPECT_TRUE(waitUntil([&] { return spawned.ticks >= 2; }));
    EXPECT_EQ(spawner.ticks, 1);
    service_.unregisterTimer(&spawned);
}

TEST(TimerService, TickMayUnregisterALaterCallbackOfTheSamePass)
{
    // Both due in the first pass: registered before the thread runs.
    TimerService service;
    CountingCallback victim;
    CountingCallback killer([&] { service.unregisterTimer(&victim); });
    ASSERT_EQ(service.registerTimer(&killer, 10000), 0);
    ASSERT_EQ(service.registerTimer(&victim, 10000), 0);
    ASSERT_EQ(service.start(), 0);
    ASSERT_TRUE(waitUntil([&] { return killer.ticks == 1; }));
    // Room for the rest of the pass, which must not tick the victim.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(victim.ticks, 0);
    service.unregisterTimer(&killer);
}

// A slow tick holds up the pass; periods that elapsed meanwhile give one
// tick, not one per period.
TEST_F(TimerServiceTest, ElapsedPeriodsCollapseIntoOneTick)
{
    CountingCallback fast;
    std::atomic<bool> slowDone{false};
    CountingCallback slow([&] {
        // The slow tick: ten of the fast periods pass meanwhile.
        std::this_thread::sleep_for(milliseconds(1000));
        slowDone = true;
    });
    ASSERT_EQ(service_.registerTimer(&fast, 100), 0);
    ASSERT_EQ(service_.registerTimer(&slow, 100000), 0);
    ASSERT_TRUE(waitUntil([&] { return slowDone.load(); }));
    // Room for the collapsed ticks that follow the slow one.
    std::this_thread::sleep_for(milliseconds(50));
    service_.unregisterTimer(&fast);
    service_.unregisterTimer(&slow);
    // About ten periods passed during the slow tick; one-per-period would
    // give a dozen ticks.
    EXPECT_GE(fast.ticks, 2);
    EXPECT_LE(fast.ticks, 4);
}

TEST(TimerService, StopWithNothingRegisteredReturnsWithinTheWaitTimeOut)
{
    TimerService service;
    ASSERT_EQ(service.start(), 0);
    // Time for the thread to settle into its wait, which stop must cut short.
    std::this_thread::sleep_for(milliseconds(50));
    const auto start = Clock::now();
    EXPECT_EQ(service.stop(), 0);
    EXPECT_LT(Clock::now() - start, milliseconds(2500));
    EXPECT_FALSE(service.isRunning());
    EXPECT_EQ(service.stop(), -1);
}

TEST(TimerService, StopCutsAnIdleWaitShort)
{
    // A timer far in the future: the thread sits in its longest wait.
    TimerService service;
    CountingCallback callback;
    ASSERT_EQ(service.registerTimer(&callback, 60000), 0);
    ASSERT_EQ(service.start(), 0);
    EXPECT_TRUE(waitUntil([&] { return callback.ticks >= 1; }));
    // Time for the thread to settle into its wait, which stop must cut short.
    std::this_thread::sleep_for(milliseconds(50));
    const auto start = Clock::now();
    EXPECT_EQ(service.stop(), 0);
    // Well below the wait's own time-out, which it used to sit out.
    EXPECT_LT(Clock::now() - start, milliseconds(TimerService::kWaitTimeoutMs * 9 / 10));
    service.unregisterTimer(&callback);
}

TEST(TimerService, RegistrationsBeforeStartTickOnceRunning)
{
    TimerService service;
    CountingCallback callback;
    ASSERT_EQ(service.registerTimer(&callback, 50), 0);
    // Two periods in which nothing may tick: the service is not running.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(callback.ticks, 0);
    ASSERT_EQ(service.start(), 0);
    EXPECT_TRUE(waitUntil([&] { return callback.ticks >= 1; }));
    service.stop();
    service.unregisterTimer(&callback);
}

TEST(TimerService, IsOneNamedProcessWideThread)
{
    TimerService* service = TimerService::getInstance();
    EXPECT_EQ(service, TimerService::getInstance());
    char name[16];
    service->getName(name, sizeof(name));
    EXPECT_STREQ(name, "TimerService");
}

}  // namespace
