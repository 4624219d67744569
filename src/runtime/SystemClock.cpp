/*
 * Keeps one process-wide clock pointer, which current() reads on each call, falling back to the
 * kernel's clock while it is null.
 */
#include "runtime/SystemClock.h"

#include "runtime/SystemRoot.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace bxr {

namespace {
std::atomic<SystemClock*>& installed()
{
    static std::atomic<SystemClock*> clock{nullptr};
    return clock;
}
}  // namespace

SystemClock& SystemClock::current()
{
    SystemClock* clock = installed().load(std::memory_order_acquire);
    return clock != nullptr ? *clock : KernelSystemClock::getInstance();
}

void SystemClock::install(SystemClock* clock)
{
    // Release pairs with the acquire in current(): a thread that sees the new pointer also sees
    // the clock's construction completed before it.
    installed().store(clock, std::memory_order_release);
}

KernelSystemClock& KernelSystemClock::getInstance()
{
    static KernelSystemClock instance;
    return instance;
}

time_t KernelSystemClock::now()
{
    return ::time(nullptr);
}

int KernelSystemClock::setTimeOfDay(const timeval& time)
{
    if (SystemRoot::get() != "/") {
        errno = EPERM;
        return -1;
    }
    return ::settimeofday(&time, nullptr);
}

}  // namespace bxr
