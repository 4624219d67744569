#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace sim {

// The simulation's transaction log: one line per transfer, pin change, ioctl
// or program run, appended to a file in the sandbox. Each line is written
// with one write(2) on an O_APPEND descriptor, so lines from the daemon and
// from the stand-in programs never interleave.
class TransactionLog
{
public:
    // "<root>/sim/transactions.log" under the current system root.
    static std::string defaultPath();

    explicit TransactionLog(const std::string& path = defaultPath());
    ~TransactionLog();
    TransactionLog(const TransactionLog&) = delete;
    TransactionLog& operator=(const TransactionLog&) = delete;

    void append(const std::string& line);
    const std::string& getPath() const { return path_; }

    // " 0F 0C": each byte as a space and two upper-case hex digits.
    static std::string hexBytes(const uint8_t* data, size_t length);
    static std::string hex(unsigned value, int digits);

private:
    std::string path_;
    std::mutex mutex_;
    int fd_;
};

}  // namespace sim
