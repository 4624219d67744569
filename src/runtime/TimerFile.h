#pragma once

#include "runtime/FileDescriptor.h"

#include <cstdint>

class Timer;

// A timerfd: readable each time the armed timer expires.
class TimerFile : public FileDescriptor
{
public:
    // The clock every timer file is created on (the monotonic clock).
    static Timer* timer;

    TimerFile() = default;

    [[nodiscard]] int open();
    // Periodic: first expiry at once (after 1 ns), then every ms. One-shot:
    // one expiry after ms.
    [[nodiscard]] int start(unsigned int ms, bool periodic);
    int stop();
    // Blocks until at least one expiry is pending; stores their count.
    [[nodiscard]] int read(uint64_t* expirations);
};
