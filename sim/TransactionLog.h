#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// The simulation's transaction log: one line per transfer, pin change, ioctl
// or program run, appended to a file in the sandbox. Each line is written
// with one write(2) on an O_APPEND descriptor, so lines from the daemon and
// from the stand-in programs never interleave.
//
// The log is bounded: a log that rotates (the chassis's) renames its file to
// "<path>.1", replacing the older one, once a line would take it past its
// limit, and begins the file anew; so the last limit to twice the limit of
// bytes are kept. Every log that writes the same file (the front panel's
// devices, in another process) follows a rotation at its next line. A
// reader reads both files through readLines, the older first.
class TransactionLog
{
public:
    // At about 0.9 MB a minute of an idle daemon: the last ten to twenty
    // minutes, longer than any one test's daemon runs.
    static constexpr off_t kRotationLimit = 8 * 1024 * 1024;

    // "<root>/sim/transactions.log" under the current system root.
    static std::string defaultPath();
    // The older file of a rotated log.
    static std::string olderPath(const std::string& path) { return path + ".1"; }
    // The whole lines of the log, the older file's first; a line written
    // while this reads may be missing, none written before.
    static std::vector<std::string> readLines(const std::string& path = defaultPath());

    // rotationLimit 0: never rotates, only follows a rotation.
    explicit TransactionLog(const std::string& path = defaultPath(),
                            off_t rotationLimit = kRotationLimit);
    ~TransactionLog();
    TransactionLog(const TransactionLog&) = delete;
    TransactionLog& operator=(const TransactionLog&) = delete;

    void append(const std::string& line);
    const std::string& getPath() const { return path_; }

    // " 0F 0C": each byte as a space and two upper-case hex digits.
    static std::string hexBytes(const uint8_t* data, size_t length);
    static std::string hex(unsigned value, int digits);

private:
    // Before a line of `length` bytes: rotates or follows a rotation.
    void keepBounded(size_t length);
    void reopen();

    std::string path_;
    off_t rotationLimit_;
    std::mutex mutex_;
    int fd_;  // guarded by mutex_ once constructed
};

}  // namespace sim
