#pragma once

#include "runtime/EventFile.h"
#include "runtime/Mutex.h"
#include "runtime/RecursiveMutex.h"
#include "runtime/Selector.h"
#include "runtime/Thread.h"
#include "runtime/TimerFile.h"

#include <cstdint>
#include <memory>
#include <vector>

// The one thread ("TimerService") that calls periodic callbacks. Each
// registration gets its own timer file; the thread waits on all of them and
// calls tick() of every callback whose period has elapsed, once however
// often it elapsed since the last pass.
//
// A tick() may register and unregister timers, its own included: the
// service lock is not held while callbacks run. unregisterTimer() returns
// only once no tick of that callback is running or can still begin, so the
// caller may destroy the callback right after it; called from another
// thread it therefore waits for the current pass, and a tick must not wait
// for a thread that is itself unregistering a timer.
class TimerService : public Thread
{
public:
    class CallbackInterface
    {
    public:
        virtual ~CallbackInterface() = default;
        virtual void tick() = 0;
    };

    // How long the thread waits when nothing is due.
    static constexpr unsigned int kWaitTimeoutMs = 1000;

    static TimerService* getInstance();
    // Tests build their own service to start clean, and may make the idle
    // wait long enough that only a wake-up can end it.
    explicit TimerService(unsigned int waitTimeoutMs = kWaitTimeoutMs);
    ~TimerService() override;

    // 0; -1 when the callback is already registered or no timer file can
    // be had for it. The first tick follows at once: the waiting thread is
    // woken to watch the new timer.
    [[nodiscard]] virtual int registerTimer(CallbackInterface* callback, unsigned int periodMs);
    // Unknown callbacks are ignored.
    virtual void unregisterTimer(CallbackInterface* callback);

    // Wakes the thread instead of letting it wait out kWaitTimeoutMs, so a
    // daemon that is told to end does so at once. 0 once joined, -1 when it
    // was not running.
    int stop() override;

protected:
    void main() override;

private:
    struct Registration
    {
        // Tells a registration from a later one that reuses its descriptor
        // number.
        uint64_t id;
        std::unique_ptr<TimerFile> file;
        CallbackInterface* callback;
    };
    struct Due
    {
        uint64_t id;
        CallbackInterface* callback;
    };

    Selector snapshot(uint64_t* newestId);
    void collectDue(Selector& pass, uint64_t newestId);
    bool isRegistered(uint64_t id);

    // Guards registrations_, selector_ and nextId_; never held during tick().
    Mutex mutex_;
    // Held by the service thread across the ticks of a pass; unregisterTimer
    // takes it to wait for that pass. Recursive so a tick may unregister.
    RecursiveMutex passLock_;
    std::vector<Registration> registrations_;
    Selector selector_;
    uint64_t nextId_ = 1;
    std::vector<Due> due_;  // service thread only
    // Cuts the current wait short when a timer is added, so its first tick
    // need not wait out the rest of it.
    EventFile wakeUp_;
};
