/*
 * Computes the time as host time plus an atomic offset, which the constructor reads from its file
 * and setTimeOfDay rewrites.
 */
#include "sim/SimClock.h"

#include <ctime>
#include <fstream>

namespace sim {

SimClock::SimClock(const std::string& root, TransactionLog& log)
    : offsetPath_(root + "/sim/clock-offset"), log_(log)
{
    std::ifstream in(offsetPath_);
    long long offset = 0;
    // A missing or unreadable file leaves the offset at 0, which is plain host time.
    if (in >> offset) {
        offset_.store(offset);
    }
}

time_t SimClock::now()
{
    return static_cast<time_t>(::time(nullptr) + offset_.load());
}

int SimClock::setTimeOfDay(const timeval& time)
{
    // Setting 1000 while the host reads 400 stores 600; microseconds are dropped.
    const long long offset =
        static_cast<long long>(time.tv_sec) - static_cast<long long>(::time(nullptr));
    offset_.store(offset);
    std::ofstream(offsetPath_, std::ios::trunc) << offset << "\n";
    log_.append("clock set " + std::to_string(static_cast<long long>(time.tv_sec)) + " (offset " +
                std::to_string(offset) + ")");
    return 0;
}

}  // namespace sim
