/*
 * Gives the drivers their yield, sleep and fatal stop, and defines the one interrupt lock they
 * share. verify ends in error, which flushes its message and aborts.
 */
#include "runtime/OsSystem.h"

#include "runtime/OsDuration.h"
#include "runtime/PlatformInterruptLock.h"

#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Os {

Platform::PlatformInterruptLock System::interruptLock;

void System::yield()
{
    sched_yield();
}

void System::sleep(const Duration& duration)
{
    // nanosleep rather than usleep: a span over 71 minutes would overflow
    // usleep's 32-bit microsecond count.
    const unsigned int ms = duration.getMs();
    // 1500 ms becomes 1 s and 500000000 ns.
    timespec remaining{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes back the time left, so a signal resumes the sleep instead of restarting it.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void System::error(const char* message)
{
    std::fputs("FATAL ERROR: ", stderr);
    std::fputs(message, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::abort();
}

void System::verify(bool condition, const char* message)
{
    if (!condition) {
        error(message);
    }
}

}  // namespace Os
