/*
 * Turns numbered ioctl requests into output line levels, counts them per line and tells one
 * listener about level changes.
 */
#include "sim/FrameGpioNode.h"

namespace sim {

int FrameGpioNode::ioctlValue(unsigned long request, unsigned long value)
{
    if (request < kFirstRequest || request >= kFirstRequest + kLineCount) {
        errno = ENOTTY;
        return -1;
    }
    const unsigned line = static_cast<unsigned>(request - kFirstRequest);
    LevelListener listener;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (levels_[line] != (value != 0)) {
            // The listener is copied under the lock but called after its release, so it may call
            // level() or writes() without deadlocking.
            listener = listener_;
        }
        levels_[line] = value != 0;
        // Counts repeats of the same level too, though they do not reach the listener.
        ++writes_[line];
    }
    if (listener) {
        listener(line, value != 0);
    }
    return 0;
}

void FrameGpioNode::setLevelListener(LevelListener listener)
{
    std::lock_guard<std::mutex> guard(mutex_);
    listener_ = std::move(listener);
}

bool FrameGpioNode::level(unsigned line)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return line < kLineCount && levels_[line];
}

unsigned FrameGpioNode::writes(unsigned line)
{
    std::lock_guard<std::mutex> guard(mutex_);
    return line < kLineCount ? writes_[line] : 0;
}

}  // namespace sim
