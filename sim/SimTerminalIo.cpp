/*
 * Routes terminal calls by descriptor: one owned by a registered line is answered from that line's
 * stored settings, others go to the kernel.
 */
#include "sim/SimTerminalIo.h"

#include "sim/SerialLineNode.h"

#include <cerrno>

namespace sim {

SimTerminalIo::SimTerminalIo(Faults& faults) : faults_(faults) {}

void SimTerminalIo::addLine(std::shared_ptr<SerialLineNode> line)
{
    std::lock_guard<std::mutex> guard(mutex_);
    // The line must not be null, since lineOf() calls owns() on each entry.
    lines_.push_back(std::move(line));
}

std::shared_ptr<SerialLineNode> SimTerminalIo::lineOf(int fd)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (const std::shared_ptr<SerialLineNode>& line : lines_) {
        if (line->owns(fd)) {
            // The returned copy keeps the line alive after mutex_ is released, so callers use it
            // without holding the lock.
            return line;
        }
    }
    return nullptr;
}

int SimTerminalIo::getAttributes(int fd, termios* attributes)
{
    std::shared_ptr<SerialLineNode> line = lineOf(fd);
    if (!line) {
        return ::tcgetattr(fd, attributes);
    }
    *attributes = line->getAttributes();
    return 0;
}

int SimTerminalIo::setAttributes(int fd, const termios* attributes)
{
    std::shared_ptr<SerialLineNode> line = lineOf(fd);
    if (!line) {
        return ::tcsetattr(fd, TCSANOW, attributes);
    }
    // A fault returns before the settings are stored, so the line keeps its earlier ones.
    if (faults_.take(line->getPath()) != FaultKind::none) {
        errno = EIO;
        return -1;
    }
    line->setAttributes(*attributes);
    return 0;
}

int SimTerminalIo::flush(int fd, int queue)
{
    // For a simulated line this succeeds without doing anything, whatever the queue.
    return lineOf(fd) ? 0 : ::tcflush(fd, queue);
}

}  // namespace sim
