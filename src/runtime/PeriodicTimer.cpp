#include "runtime/PeriodicTimer.h"

PeriodicTimer::PeriodicTimer(Timer* clock, unsigned int periodMs)
    : clock_(clock), periodMs_(periodMs)
{}

void PeriodicTimer::startPeriod()
{
    end_ = clock_->getTimeMs() + periodMs_;
}

void PeriodicTimer::waitPeriodEnd()
{
    // Signed difference: right across the wrap of the 32-bit count.
    const auto remaining = static_cast<int32_t>(end_ - clock_->getTimeMs());
    if (remaining >= 1) {
        clock_->wait(static_cast<unsigned int>(remaining));
    }
}
