/*
 * Holds one rtc_time that a set request overwrites and logs and a read request copies back; it
 * does not advance by itself.
 */
#include "sim/RtcNode.h"

#include <cstdio>
#include <cstring>

namespace sim {

RtcNode::RtcNode(TransactionLog& log) : log_(log)
{
    std::memset(&time_, 0, sizeof(time_));
    // Days count from 1 and years from 1900, so with the zeroed month this is 1970-01-01.
    time_.tm_mday = 1;
    time_.tm_year = 70;
}

int RtcNode::ioctlPointer(unsigned long request, void* argument)
{
    if (argument == nullptr) {
        errno = EFAULT;
        return -1;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    if (request == RTC_SET_TIME) {
        std::memcpy(&time_, argument, sizeof(time_));
        char line[96];
        // A tm_year of 125 and tm_mon of 1 log as 2025-02.
        snprintf(line, sizeof(line), "rtc %s set %04d-%02d-%02d %02d:%02d:%02d", kPath,
                 time_.tm_year + 1900, time_.tm_mon + 1, time_.tm_mday, time_.tm_hour, time_.tm_min,
                 time_.tm_sec);
        log_.append(line);
        return 0;
    }
    if (request == RTC_RD_TIME) {
        std::memcpy(argument, &time_, sizeof(time_));
        return 0;
    }
    errno = ENOTTY;
    return -1;
}

rtc_time RtcNode::lastSet()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return time_;
}

}  // namespace sim
