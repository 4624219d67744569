#include "runtime/Event.h"

#include <cerrno>

#include "runtime/MonotonicTimer.h"

Timer* Event::timer = MonotonicTimer::getInstance();

namespace {

// An Event built during static initialisation may come before the pointer
// above is set.
Timer* eventClock()
{
    return Event::timer != nullptr ? Event::timer : MonotonicTimer::getInstance();
}

}  // namespace

Event::Event(unsigned int timeoutMs) : timeoutMs_(timeoutMs)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, eventClock()->getClockId());
    pthread_cond_init(&condition_, &attributes);
    pthread_condattr_destroy(&attributes);
    pthread_mutex_init(&mutex_, nullptr);
}

Event::~Event()
{
    pthread_cond_destroy(&condition_);
    pthread_mutex_destroy(&mutex_);
}

void Event::set(unsigned int bits)
{
    pthread_mutex_lock(&mutex_);
    flags_ |= bits;
    pthread_cond_signal(&condition_);
    pthread_mutex_unlock(&mutex_);
}

unsigned int Event::waitAnd(unsigned int mask)
{
    return wait(mask, [mask](unsigned int flags) { return (flags & mask) == mask; });
}

unsigned int Event::waitOr(unsigned int mask)
{
    return wait(mask, [mask](unsigned int flags) { return (flags & mask) != 0; });
}

template <class Condition>
unsigned int Event::wait(unsigned int mask, Condition condition)
{
    pthread_mutex_lock(&mutex_);
    // One deadline for the whole wait: flags that do not meet the condition
    // (or a spurious wake-up) must not push the time-out further out.
    const timespec deadline = eventClock()->getTimeSpec(timeoutMs_);
    while (!condition(flags_)) {
        if (timeoutMs_ == 0) {
            pthread_cond_wait(&condition_, &mutex_);
        } else if (pthread_cond_timedwait(&condition_, &mutex_, &deadline) == ETIMEDOUT) {
            // Flags raised just before the deadline still count.
            if (condition(flags_)) {
                break;
            }
            pthread_mutex_unlock(&mutex_);
            return 0;
        }
    }
    const unsigned int flags = flags_;
    flags_ &= mask == 0 ? 0u : ~mask;
    pthread_mutex_unlock(&mutex_);
    return flags;
}
