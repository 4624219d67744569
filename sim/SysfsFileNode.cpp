/*
 * Mirrors one attribute in memory and in a sandbox file. A write asks for a fault first, so a
 * failed one leaves both copies unchanged.
 */
#include "sim/SysfsFileNode.h"

#include <fstream>

namespace sim {

SysfsFileNode::SysfsFileNode(const std::string& systemPath, const std::string& file, Faults& faults,
                             TransactionLog& log)
    : path_(systemPath), file_(file), faults_(faults), log_(log)
{
    // A file that cannot be read leaves the value empty.
    std::ifstream in(file_);
    std::getline(in, value_);
}

ssize_t SysfsFileNode::write(const void* data, size_t length)
{
    if (faults_.take(path_) != FaultKind::none) {
        log_.append("sysfs " + path_ + " ERROR");
        errno = EIO;
        return -1;
    }
    std::string text(static_cast<const char*>(data), length);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        value_ = text;
        std::ofstream out(file_, std::ios::trunc);
        out << text;
    }
    // Only the logged text loses its newline, since the log adds its own; both copies keep it.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    log_.append("sysfs " + path_ + " " + text);
    return static_cast<ssize_t>(length);
}

std::string SysfsFileNode::value()
{
    std::lock_guard<std::mutex> guard(mutex_);
    return value_;
}

}  // namespace sim
