#include "runtime/TimerFile.h"

#include "runtime/MonotonicTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

Timer* TimerFile::timer = MonotonicTimer::getInstance();

namespace {
timespec fromMs(unsigned int ms)
{
    return timespec{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
}
}  // namespace

int TimerFile::open()
{
    if (isValid()) {
        return 0;
    }
    // A timer file opened during static initialisation may come before the
    // clock pointer is set.
    Timer* clock = timer != nullptr ? timer : MonotonicTimer::getInstance();
    const int fd = timerfd_create(clock->getClockId(), TFD_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    setRawFileDescriptor(fd);
    return 0;
}

int TimerFile::start(unsigned int ms, bool periodic)
{
    itimerspec setting{};
    if (periodic) {
        setting.it_value = timespec{0, 1};
        setting.it_interval = fromMs(ms);
    } else {
        // A zero it_value would disarm the timer instead of firing it.
        setting.it_value = ms == 0 ? timespec{0, 1} : fromMs(ms);
    }
    return timerfd_settime(getRawFileDescriptor(), 0, &setting, nullptr);
}

int TimerFile::stop()
{
    itimerspec setting{};
    return timerfd_settime(getRawFileDescriptor(), 0, &setting, nullptr);
}

int TimerFile::read(uint64_t* expirations)
{
    return static_cast<int>(::read(getRawFileDescriptor(), expirations, sizeof(*expirations)));
}
