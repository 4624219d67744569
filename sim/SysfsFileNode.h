#pragma once

#include "sim/DeviceNode.h"
#include "sim/Faults.h"
#include "sim/TransactionLog.h"

#include <mutex>
#include <string>

namespace sim {

// A sysfs attribute the daemon writes (an LED's or the backlight's
// brightness). Each write is the whole new value: it is logged
// ("sysfs /sys/class/leds/live-v12/brightness 1") and also stored in the
// sandbox's file of that path, so the outside can read it as on the device.
// Faults at the path: "missing" on open (by the door), any other kind fails
// writes (EIO).
class SysfsFileNode : public DeviceNode
{
public:
    // systemPath as the daemon names it; file: that path in the sandbox.
    SysfsFileNode(const std::string& systemPath, const std::string& file, Faults& faults,
                  TransactionLog& log);

    ssize_t write(const void* data, size_t length) override;

    std::string value();

private:
    std::string path_;
    std::string file_;
    Faults& faults_;
    TransactionLog& log_;
    std::mutex mutex_;
    std::string value_;
};

}  // namespace sim
