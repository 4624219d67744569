#include "runtime/TimerService.h"

#include "runtime/LockCheck.h"
#include "runtime/LockGuard.h"

#include <algorithm>

TimerService* TimerService::getInstance()
{
    static TimerService instance;
    return &instance;
}

TimerService::TimerService(unsigned int waitTimeoutMs)
    : Thread("TimerService"), selector_(waitTimeoutMs)
{
    // Without it a new timer still ticks, only from the next pass on.
    if (wakeUp_.open() == 0) {
        (void)selector_.addDescriptor(&wakeUp_);
    }
}

TimerService::~TimerService()
{
    // The thread body uses the members below; it must end before they go.
    stop();
}

int TimerService::registerTimer(CallbackInterface* callback, unsigned int periodMs)
{
    if (callback == nullptr) {
        return -1;
    }
    LockGuard guard(mutex_);
    for (const Registration& registration : registrations_) {
        if (registration.callback == callback) {
            return -1;
        }
    }
    auto file = std::make_unique<TimerFile>();
    if (file->open() != 0) {
        return -1;
    }
    // A descriptor select() cannot watch would never tick.
    if (selector_.addDescriptor(file.get()) != 0) {
        return -1;
    }
    if (file->start(periodMs, true) != 0) {
        selector_.removeDescriptor(file.get());
        return -1;
    }
    registrations_.push_back(Registration{nextId_++, std::move(file), callback});
    unsigned long long one = 1;
    // A lost wake-up only delays the new timer to the next pass.
    (void)wakeUp_.write(&one);
    return 0;
}

int TimerService::stop()
{
    if (!isRunning()) {
        return Thread::stop();
    }
    setRunning(false);
    unsigned long long one = 1;
    // Without the wake-up the thread ends at its next time-out.
    (void)wakeUp_.write(&one);
    // The flag is down already: this only joins.
    Thread::stop();
    return 0;
}

void TimerService::unregisterTimer(CallbackInterface* callback)
{
    std::unique_ptr<TimerFile> file;
    {
        LockGuard guard(mutex_);
        auto found =
            std::find_if(registrations_.begin(), registrations_.end(),
                         [callback](const Registration& r) { return r.callback == callback; });
        if (found == registrations_.end()) {
            return;
        }
        selector_.removeDescriptor(found->file.get());
        found->file->stop();
        file = std::move(found->file);
        registrations_.erase(found);
    }
    // A pass that picked this callback before the removal may be calling
    // it now; wait for that pass to end (on the service thread itself this
    // lock is already held and the wait is nil).
    LockGuard waitForPass(passLock_);
}

Selector TimerService::snapshot(uint64_t* newestId)
{
    LockGuard guard(mutex_);
    *newestId = nextId_ - 1;
    return selector_;
}

void TimerService::collectDue(Selector& pass, uint64_t newestId)
{
    due_.clear();
    LockGuard guard(mutex_);
    for (Registration& registration : registrations_) {
        // Registered after the wait began: its descriptor was not watched,
        // and its number may have been another, removed, timer's.
        if (registration.id > newestId || !pass.isActive(registration.file.get())) {
            continue;
        }
        // Elapsed several times since the last pass: still one tick. A failed
        // read does not keep the callback from its tick.
        uint64_t expirations = 0;
        (void)registration.file->read(&expirations);
        due_.push_back(Due{registration.id, registration.callback});
    }
}

bool TimerService::isRegistered(uint64_t id)
{
    LockGuard guard(mutex_);
    return std::any_of(registrations_.begin(), registrations_.end(),
                       [id](const Registration& r) { return r.id == id; });
}

void TimerService::main()
{
    while (isRunning()) {
        uint64_t newestId = 0;
        Selector pass = snapshot(&newestId);
        if (pass.waitForEvents() <= 0) {
            continue;
        }
        if (pass.isActive(&wakeUp_)) {
            unsigned long long count = 0;
            // Only empties the counter.
            (void)wakeUp_.read(&count);
        }
        LockGuard passGuard(passLock_);
        collectDue(pass, newestId);
        for (const Due& due : due_) {
            // An earlier tick of this pass, or another thread, may have
            // unregistered it since it was collected.
            if (isRegistered(due.id)) {
                LockCheck::assertNotHeld(mutex_, "the timer service's registration lock");
                due.callback->tick();
            }
        }
    }
}
