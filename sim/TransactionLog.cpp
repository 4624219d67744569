#include "sim/TransactionLog.h"

#include "runtime/SystemRoot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace sim {

std::string TransactionLog::defaultPath()
{
    return bxr::SystemRoot::resolve("/sim/transactions.log");
}

namespace {

int openForAppending(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The whole file behind a descriptor, from its start.
std::string readAll(int fd)
{
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = ::pread(fd, buffer, sizeof(buffer), static_cast<off_t>(text.size()))) > 0) {
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

void appendLines(std::vector<std::string>& lines, const std::string& text)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
}

}  // namespace

TransactionLog::TransactionLog(const std::string& path, off_t rotationLimit)
    : path_(path), rotationLimit_(rotationLimit), fd_(openForAppending(path))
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
    keepBounded(text.size());
    // A short write on a regular file only happens when the disk is full;
    // the log is a diagnostic, so a lost line is not retried.
    const ssize_t written = ::write(fd_, text.data(), text.size());
    (void)written;
}

void TransactionLog::keepBounded(size_t length)
{
    struct stat mine;
    struct stat named;
    if (::fstat(fd_, &mine) != 0) {
        return;
    }
    // A file removed under the log (a test that starts afresh) is left so.
    if (::stat(path_.c_str(), &named) != 0) {
        return;
    }
    if (!sameFile(mine, named)) {
        reopen();  // another writer rotated it
        return;
    }
    if (rotationLimit_ > 0 && mine.st_size + static_cast<off_t>(length) > rotationLimit_ &&
        ::rename(path_.c_str(), olderPath(path_).c_str()) == 0) {
        reopen();
    }
}

void TransactionLog::reopen()
{
    const int fd = openForAppending(path_);
    if (fd >= 0) {
        ::close(fd_);
        fd_ = fd;
    }
}

std::vector<std::string> TransactionLog::readLines(const std::string& path)
{
    const std::string older = olderPath(path);
    std::string olderText;
    std::string text;
    // A rotation between the two opens would hide the lines it moved: the
    // older file is then another one, and the reading starts again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int olderFd = ::open(older.c_str(), O_RDONLY | O_CLOEXEC);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat opened;
        struct stat now;
        const bool hadOlder = olderFd >= 0 && ::fstat(olderFd, &opened) == 0;
        const bool hasOlder = ::stat(older.c_str(), &now) == 0;
        const bool steady = hadOlder == hasOlder && (!hadOlder || sameFile(opened, now));
        olderText = olderFd >= 0 ? readAll(olderFd) : std::string();
        text = fd >= 0 ? readAll(fd) : std::string();
        for (int open : {olderFd, fd}) {
            if (open >= 0) {
                ::close(open);
            }
        }
        if (steady) {
            break;
        }
    }
    // The chassis may be writing its last line: only whole lines count.
    const size_t end = text.rfind('\n');
    text.resize(end == std::string::npos ? 0 : end + 1);
    std::vector<std::string> lines;
    appendLines(lines, olderText);
    appendLines(lines, text);
    return lines;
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
