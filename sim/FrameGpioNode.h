#pragma once

#include "sim/DeviceNode.h"

#include <functional>
#include <mutex>

namespace sim {

// "/dev/zarngpio": the six output lines of the frame, one ioctl request per
// line (666 + line) with the level as the plain argument. The door logs each
// request ("ioctl /dev/zarngpio 0000029A = 1"); other requests are ENOTTY.
class FrameGpioNode : public DeviceNode
{
public:
    static constexpr const char* kPath = "/dev/zarngpio";
    static constexpr unsigned long kFirstRequest = 666;
    static constexpr unsigned kLineCount = 6;
    // The crosspoint chips' update line.
    static constexpr unsigned kXpSetLine = 4;
    // The boards' boot lines, sampled at a reset release.
    static constexpr unsigned kDfuBootLine = 1;
    static constexpr unsigned kEthernetBootLine = 2;

    int ioctlValue(unsigned long request, unsigned long value) override;

    // The level last written to the line; every line starts low.
    bool level(unsigned line);
    // How many requests reached the line so far.
    unsigned writes(unsigned line);

    // Hears every change of a line's level, after the request and outside
    // the node's lock: what the chips wired to the line see.
    using LevelListener = std::function<void(unsigned line, bool level)>;
    void setLevelListener(LevelListener listener);

private:
    std::mutex mutex_;
    LevelListener listener_;
    bool levels_[kLineCount] = {};
    unsigned writes_[kLineCount] = {};
};

}  // namespace sim
