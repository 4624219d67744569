#include "sim/FrameGpioNode.h"

namespace sim {

int FrameGpioNode::ioctlValue(unsigned long request, unsigned long value)
{
    if (request < kFirstRequest || request >= kFirstRequest + kLineCount) {
        errno = ENOTTY;
        return -1;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    const unsigned line = static_cast<unsigned>(request - kFirstRequest);
    levels_[line] = value != 0;
    ++writes_[line];
    return 0;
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
