#pragma once

#include "runtime/SystemClock.h"
#include "sim/TransactionLog.h"

#include <atomic>
#include <string>

namespace sim {

// The simulated run's time of day: the host's clock moved by an offset,
// which setting the time changes instead of the host's clock. The offset is
// kept in the sandbox ("sim/clock-offset"), so a time set before a restart
// still holds after it, as the battery-backed clock keeps it on the device.
//
//   clock set 1738768876 (offset 12345)       what was set, in epoch seconds
class SimClock : public bxr::SystemClock
{
public:
    SimClock(const std::string& root, TransactionLog& log);

    time_t now() override;
    int setTimeOfDay(const timeval& time) override;

    long long getOffset() const { return offset_.load(); }

private:
    std::string offsetPath_;
    TransactionLog& log_;
    std::atomic<long long> offset_{0};
};

}  // namespace sim
