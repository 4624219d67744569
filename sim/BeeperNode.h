#pragma once

#include "sim/DeviceNode.h"
#include "sim/Faults.h"
#include "sim/TransactionLog.h"

#include <mutex>
#include <string>

namespace sim {

// "/dev/input/event0", the beeper's input event device. It answers the name
// request as the kernel does (at most the asked length, not terminated when
// cut) and takes whole event records of this platform's layout:
//
//   input /dev/input/event0 snd bell 1       the tone on (0: off)
//   input /dev/input/event0 syn              a synchronisation
//   input /dev/input/event0 type 1 code 2 value 3
//
// A write that is not a whole number of records is EINVAL. Faults at the
// path: "missing" on open (by the door), any other kind fails writes (EIO).
class BeeperNode : public DeviceNode
{
public:
    static constexpr const char* kPath = "/dev/input/event0";

    BeeperNode(Faults& faults, TransactionLog& log, const std::string& name = "beeper");

    int ioctlPointer(unsigned long request, void* argument) override;
    ssize_t write(const void* data, size_t length) override;

    void setName(const std::string& name);
    bool isToneOn();
    unsigned syncs();

private:
    Faults& faults_;
    TransactionLog& log_;
    std::mutex mutex_;
    std::string name_;
    bool tone_ = false;
    unsigned syncs_ = 0;
};

}  // namespace sim
