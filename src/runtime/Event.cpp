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

Event::Event(unsigned int timeoutMs) : m_timeoutMs(timeoutMs)
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, eventClock()->getClockId());
    pthread_cond_init(&m_condition, &attributes);
    pthread_condattr_destroy(&attributes);
    pthread_mutex_init(&m_mutex, nullptr);
}

Event::~Event()
{
    pthread_cond_destroy(&m_condition);
    pthread_mutex_destroy(&m_mutex);
}

void Event::set(unsigned int bits)
{
    pthread_mutex_lock(&m_mutex);
    m_flags |= bits;
    pthread_cond_signal(&m_condition);
    pthread_mutex_unlock(&m_mutex);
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
    pthread_mutex_lock(&m_mutex);
    // One deadline for the whole wait: flags that do not meet the condition
    // (or a spurious wake-up) must not push the time-out further out.
    const timespec deadline = eventClock()->getTimeSpec(m_timeoutMs);
    while (!condition(m_flags)) {
        if (m_timeoutMs == 0) {
            pthread_cond_wait(&m_condition, &m_mutex);
        } else if (pthread_cond_timedwait(&m_condition, &m_mutex, &deadline) == ETIMEDOUT) {
            // Flags raised just before the deadline still count.
            if (condition(m_flags)) {
                break;
            }
            pthread_mutex_unlock(&m_mutex);
            return 0;
        }
    }
    const unsigned int flags = m_flags;
    m_flags &= mask == 0 ? 0u : ~mask;
    pthread_mutex_unlock(&m_mutex);
    return flags;
}
