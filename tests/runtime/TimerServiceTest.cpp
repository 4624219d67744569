#include "runtime/TimerService.h"
#include "support/ReturnsInTime.h"
#include "support/ThreadState.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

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
        {
            std::lock_guard<std::mutex> lock(mutex_);
            times_.push_back(Clock::now());
        }
        thread = currentThreadId();
        ++ticks;
        if (action_) {
            action_();
        }
        inTick = false;
    }
    std::vector<Clock::time_point> times()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return times_;
    }

    std::atomic<int> ticks{0};
    std::atomic<bool> inTick{false};
    // The service thread, once it has ticked.
    std::atomic<pid_t> thread{0};

private:
    std::function<void()> action_;
    std::mutex mutex_;
    std::vector<Clock::time_point> times_;
};

// A timer file first expires at once and then at every period after it was
// set, never before; however often it expired, a pass reads it once. So the
// k-th tick (from 0) cannot come before k periods have passed since the
// registration, which began at `registered`. A loaded machine only delays
// ticks: this holds however late they come.
::testing::AssertionResult noTickBeforeItsPeriod(CountingCallback& callback,
                                                 Clock::time_point registered, milliseconds period)
{
    const std::vector<Clock::time_point> times = callback.times();
    for (size_t k = 0; k < times.size(); ++k) {
        if (times[k] < registered + period * static_cast<int>(k)) {
            return ::testing::AssertionFailure()
                   << "tick " << k << " came "
                   << std::chrono::duration_cast<milliseconds>(times[k] - registered).count()
                   << " ms after the registration, before " << k << " periods of " << period.count()
                   << " ms";
        }
    }
    return ::testing::AssertionSuccess();
}

class TimerServiceTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(service_.start(), 0); }
    void TearDown() override { service_.stop(); }

    TimerService service_;
};

// How fast a timer ticks at most is checked here, by when each tick came;
// that it keeps ticking, by waiting for ten. How close to its period a tick
// comes on a quiet machine is no test's business: a busy one delays it.
TEST_F(TimerServiceTest, TicksAtItsPeriod)
{
    CountingCallback callback;
    const auto registered = Clock::now();
    ASSERT_EQ(service_.registerTimer(&callback, 100), 0);
    EXPECT_TRUE(waitUntil([&] { return callback.ticks >= 10; })) << callback.ticks;
    service_.unregisterTimer(&callback);
    EXPECT_TRUE(noTickBeforeItsPeriod(callback, registered, milliseconds(100)));
}

TEST_F(TimerServiceTest, SecondRegistrationIsRefusedAndDoesNotDoubleTheRate)
{
    CountingCallback callback;
    const auto registered = Clock::now();
    ASSERT_EQ(service_.registerTimer(&callback, 200), 0);
    EXPECT_EQ(service_.registerTimer(&callback, 200), -1);
    EXPECT_EQ(service_.registerTimer(nullptr, 200), -1);
    EXPECT_TRUE(waitUntil([&] { return callback.ticks >= 5; })) << callback.ticks;
    service_.unregisterTimer(&callback);
    EXPECT_TRUE(noTickBeforeItsPeriod(callback, registered, milliseconds(200)));
}

TEST_F(TimerServiceTest, ZeroPeriodTicksOnce)
{
    CountingCallback callback;
    ASSERT_EQ(service_.registerTimer(&callback, 0), 0);
    ASSERT_TRUE(waitUntil([&] { return callback.ticks == 1; }));
    // Looks for 300 ms for a second tick, which must not come.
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
    // Looks for 200 ms, ten more periods, none of which may tick.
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
    const pid_t unregistering = currentThreadId();
    std::thread releaser([&] {
        // Once unregisterTimer waits: this thread has nowhere else to block.
        EXPECT_TRUE(waitUntil([&] { return isBlocked(unregistering); }))
            << "unregisterTimer did not wait for the running tick";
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
    // Returns once the pass that ticked the killer has ended.
    service.unregisterTimer(&killer);
    EXPECT_EQ(victim.ticks, 0);
}

// A slow tick holds up the pass; periods that elapsed meanwhile give one
// tick, not one per period.
TEST_F(TimerServiceTest, ElapsedPeriodsCollapseIntoOneTick)
{
    CountingCallback fast;
    std::atomic<int> fastBeforeTheEnd{0};
    Clock::time_point slowEnded;
    std::atomic<bool> slowDone{false};
    CountingCallback slow([&] {
        // The slow tick: ten of the fast periods pass meanwhile (paced on
        // purpose, the load it stands for).
        std::this_thread::sleep_for(milliseconds(1000));
        // The same thread ticks both: no fast tick runs meanwhile.
        slowEnded = Clock::now();
        fastBeforeTheEnd = fast.ticks.load();
        slowDone = true;
    });
    const milliseconds period(100);
    ASSERT_EQ(service_.registerTimer(&fast, 100), 0);
    ASSERT_EQ(service_.registerTimer(&slow, 100000), 0);
    ASSERT_TRUE(waitUntil([&] { return slowDone && fast.ticks > fastBeforeTheEnd; }));
    service_.unregisterTimer(&fast);
    service_.unregisterTimer(&slow);
    const auto looked = Clock::now() - slowEnded;
    // The periods that elapsed during the slow tick give one tick; each tick
    // after it needs an expiration after that tick's read, and the time
    // since the slow tick holds at most one a period and one more.
    // One tick per period would give about ten at once.
    const int after = fast.ticks - fastBeforeTheEnd;
    EXPECT_LE(after, 2 + static_cast<int>(looked / period))
        << after << " ticks within " << std::chrono::duration_cast<milliseconds>(looked).count()
        << " ms after the slow one";
}

// An idle wait far longer than any test waits: a stop that returns at all
// was cut short by the wake-up.
constexpr unsigned int kHourMs = 3600 * 1000;

// Stops the service once its thread sits in its wait (it has nowhere else
// to block between ticks): stop must cut that wait short.
void stopOnceWaiting(TimerService& service, pid_t thread)
{
    ASSERT_TRUE(waitUntil([&] { return isBlocked(thread); })) << "the service thread never waited";
    EXPECT_TRUE(
        returnsInTime("stop of a waiting timer service", [&] { EXPECT_EQ(service.stop(), 0); }));
}

TEST(TimerService, StopWithNothingRegisteredReturnsWithinTheWaitTimeOut)
{
    TimerService service(kHourMs);
    ASSERT_EQ(service.start(), 0);
    // Registered and gone again: the thread waits with nothing to watch.
    CountingCallback callback;
    ASSERT_EQ(service.registerTimer(&callback, 0), 0);
    ASSERT_TRUE(waitUntil([&] { return callback.ticks >= 1; }));
    service.unregisterTimer(&callback);
    stopOnceWaiting(service, callback.thread);
    EXPECT_FALSE(service.isRunning());
    EXPECT_EQ(service.stop(), -1);
}

TEST(TimerService, StopCutsAnIdleWaitShort)
{
    // A timer far in the future: the thread sits in its longest wait.
    TimerService service(kHourMs);
    CountingCallback callback;
    ASSERT_EQ(service.registerTimer(&callback, kHourMs), 0);
    ASSERT_EQ(service.start(), 0);
    ASSERT_TRUE(waitUntil([&] { return callback.ticks >= 1; }));
    stopOnceWaiting(service, callback.thread);
    service.unregisterTimer(&callback);
}

TEST(TimerService, RegistrationsBeforeStartTickOnceRunning)
{
    TimerService service;
    CountingCallback callback;
    ASSERT_EQ(service.registerTimer(&callback, 50), 0);
    // Looks for 100 ms, two periods in which nothing may tick: the service
    // is not running.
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
