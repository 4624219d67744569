/*
 * Serves the ioctl and write calls of an input event device: the ioctl hands out the name, and
 * write decodes event records into the bell state and a sync count, logging a line per record. A
 * fault taken for the path fails a write first. One mutex guards the name, the tone and the count
 * against callers on other threads.
 */
#include "sim/BeeperNode.h"

#include <linux/input.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

namespace sim {

namespace {
// The size bits stay out of the comparison: the caller's buffer length is encoded there, and any
// length has to match.
bool isNameRequest(unsigned long request)
{
    const unsigned int r = static_cast<unsigned int>(request);
    return _IOC_DIR(r) == _IOC_READ && _IOC_TYPE(r) == 'E' && _IOC_NR(r) == 0x06;
}
}  // namespace

BeeperNode::BeeperNode(Faults& faults, TransactionLog& log, const std::string& name)
    : faults_(faults), log_(log), name_(name)
{}

void BeeperNode::setName(const std::string& name)
{
    std::lock_guard<std::mutex> guard(mutex_);
    name_ = name;
}

int BeeperNode::ioctlPointer(unsigned long request, void* argument)
{
    if (!isNameRequest(request) || argument == nullptr) {
        errno = ENOTTY;
        return -1;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    const size_t room = _IOC_SIZE(static_cast<unsigned int>(request));
    // The name "beeper" needs 7 bytes with its terminator: room for 256 returns 7, room for 4
    // copies "beep" and returns 4.
    const size_t length = std::min(room, name_.size() + 1);
    memcpy(argument, name_.c_str(), length);  // c_str() carries the terminator
    return static_cast<int>(length);
}

ssize_t BeeperNode::write(const void* data, size_t length)
{
    const std::string prefix = std::string("input ") + kPath;
    if (faults_.take(kPath) != FaultKind::none) {
        log_.append(prefix + " ERROR");
        errno = EIO;
        return -1;
    }
    if (length == 0 || length % sizeof(struct input_event) != 0) {
        errno = EINVAL;
        return -1;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t offset = 0; offset < length; offset += sizeof(struct input_event)) {
        struct input_event event;
        // Copied out because the caller's bytes need not be aligned for the struct.
        memcpy(&event, bytes + offset, sizeof(event));
        std::lock_guard<std::mutex> guard(mutex_);
        if (event.type == EV_SND && event.code == SND_BELL) {
            tone_ = event.value != 0;
            log_.append(prefix + " snd bell " + std::to_string(event.value));
        } else if (event.type == EV_SYN) {
            ++syncs_;
            log_.append(prefix + " syn");
        } else {
            log_.append(prefix + " type " + std::to_string(event.type) + " code " +
                        std::to_string(event.code) + " value " + std::to_string(event.value));
        }
    }
    return static_cast<ssize_t>(length);
}

bool BeeperNode::isToneOn()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return tone_;
}

unsigned BeeperNode::syncs()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return syncs_;
}

}  // namespace sim
