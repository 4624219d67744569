#pragma once

#include <sys/time.h>

namespace bxr {

// The time of day the daemon shows and sets. Setting it is the one place
// where the daemon could change the host's clock, so the kernel clock refuses
// to be set while the system root is a sandbox; the simulation installs a
// clock of its own.
class SystemClock
{
public:
    virtual ~SystemClock() = default;

    // Seconds since the epoch.
    virtual time_t now() = 0;
    // 0, or -1 with errno set.
    [[nodiscard]] virtual int setTimeOfDay(const timeval& time) = 0;

    // The clock in effect; the kernel's unless one was installed.
    static SystemClock& current();
    // Installs a clock (not owned; it must outlive its use), or the kernel's
    // again for null. Done before threads use the clock.
    static void install(SystemClock* clock);
};

// The kernel's clock: time() and settimeofday().
class KernelSystemClock : public SystemClock
{
public:
    static KernelSystemClock& getInstance();

    time_t now() override;
    // EPERM while the system root is not "/": a test or a simulated run must
    // never move the host's clock.
    [[nodiscard]] int setTimeOfDay(const timeval& time) override;
};

}  // namespace bxr
