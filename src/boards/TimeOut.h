#pragma once

#include <cstdint>

class Timer;

// A duration counted from start() on a clock that setting the date does not
// move (the monotonic clock unless another is given). A time-out that was
// never started is expired.
class TimeOut
{
public:
    // The clock is not owned; null means the monotonic clock.
    explicit TimeOut(int64_t durationMs, Timer* clock = nullptr);

    void start();
    bool isExpired() const;
    int64_t getDurationMs() const { return durationMs_; }

private:
    int64_t durationMs_;
    Timer* clock_;
    // Millisecond counts wrap after about 49.7 days: compared by difference.
    uint32_t startMs_ = 0;
    bool started_ = false;
};
