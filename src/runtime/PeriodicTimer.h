#pragma once

#include "runtime/Timer.h"

#include <cstdint>

// Waits for the end of a fixed period that started at startPeriod(), so a
// loop keeps its rate whatever its body costs.
class PeriodicTimer
{
public:
    PeriodicTimer(Timer* clock, unsigned int periodMs);

    void startPeriod();
    void waitPeriodEnd();

private:
    Timer* clock_;
    unsigned int periodMs_;
    uint32_t end_ = 0;
};
