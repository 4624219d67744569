#pragma once

#include "sim/DeviceNode.h"
#include "sim/TransactionLog.h"

#include <linux/rtc.h>

#include <mutex>

namespace sim {

// "/dev/rtc0", the battery-backed clock. It keeps the time last set and
// answers it back:
//
//   rtc /dev/rtc0 set 2025-02-05 15:21:16     RTC_SET_TIME, the fields as given
//
// Faults at the path are the door's (missing on open, error per ioctl).
class RtcNode : public DeviceNode
{
public:
    static constexpr const char* kPath = "/dev/rtc0";

    explicit RtcNode(TransactionLog& log);

    int ioctlPointer(unsigned long request, void* argument) override;
    bool logsIoctls() const override { return false; }

    rtc_time lastSet();

private:
    TransactionLog& log_;
    std::mutex mutex_;
    rtc_time time_;
};

}  // namespace sim
