#include "sim/TransactionLog.h"

#include "runtime/SystemRoot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace sim {

std::string TransactionLog::defaultPath()
{
    return bxr::SystemRoot::resolve("/sim/transactions.log");
}

TransactionLog::TransactionLog(const std::string& path)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644))
{}

TransactionLog::~TransactionLog()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void TransactionLog::append(const std::string& line)
{
    if (fd_ < 0) {
        return;
    }
    const std::string text = line + "\n";
    std::lock_guard<std::mutex> guard(mutex_);
    // A short write on a regular file only happens when the disk is full;
    // the log is a diagnostic, so a lost line is not retried.
    const ssize_t written = ::write(fd_, text.data(), text.size());
    (void)written;
}

std::string TransactionLog::hexBytes(const uint8_t* data, size_t length)
{
    std::string text;
    text.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof(byte), " %02X", data[i]);
        text += byte;
    }
    return text;
}

std::string TransactionLog::hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%0*X", digits, value);
    return text;
}

}  // namespace sim
