#include "runtime/SystemLog.h"

#include "runtime/UnixDomainSocket.h"

#include <unistd.h>
#include <cstdio>

namespace {
const char* const kSyslogColours[] = {
    "\x1b[22;96m",    // Debug: bright cyan
    "\x1b[m",         // Notice: plain
    "\x1b[22;33m",    // Warning: yellow
    "\x1b[22;31m",    // Error: red
    "\x1b[1;31;40m",  // Fatal: bold red on black
};

// RFC 3164 severities per level.
const unsigned kSeverities[] = {7, 5, 4, 3, 0};

// Appends one piece; once the buffer is full nothing more is written, but
// the length the text would have had keeps counting.
class DatagramText
{
public:
    explicit DatagramText(char* buffer, unsigned size) : buffer_(buffer), size_(size) {}

    void add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        addV(format, args);
        va_end(args);
    }

    void addV(const char* format, va_list args) __attribute__((format(printf, 2, 0)))
    {
        int n = vsnprintf(room(), roomLeft(), format, args);
        advance(n);
    }

    void addTime(time_t now)
    {
        struct tm local;
        if (localtime_r(&now, &local) == nullptr) {
            return;
        }
        // strftime gives 0 when the text does not fit; count the buffer as full.
        size_t n = strftime(room(), roomLeft(), "%h %e %T ", &local);
        advance(n == 0 && roomLeft() > 0 ? static_cast<int>(roomLeft()) : static_cast<int>(n));
    }

    unsigned length() const { return length_; }

private:
    char* room() { return buffer_ + (length_ < size_ ? length_ : size_); }
    size_t roomLeft() const { return length_ < size_ ? size_ - length_ : 0; }
    void advance(int n)
    {
        if (n > 0) {
            length_ += static_cast<unsigned>(n);
        }
    }

    char* buffer_;
    unsigned size_;
    unsigned length_ = 0;
};
}  // namespace

std::atomic<int> SystemLog::minimalLogLevel{Log::Debug};

SystemLog::SystemLog(UnixDomainSocket* socket, const char* name, unsigned int facility)
    : socket_(socket), name_(name == nullptr ? "" : name), facility_(facility)
{}

void SystemLog::setMinimalLogLevel(const Log::Level& level)
{
    minimalLogLevel.store(level, std::memory_order_relaxed);
}

Log::Level SystemLog::getMinimalLogLevel()
{
    return static_cast<Log::Level>(minimalLogLevel.load(std::memory_order_relaxed));
}

unsigned SystemLog::formatDatagram(char (&buffer)[kDatagramSize], unsigned int facility, time_t now,
                                   const char* name, int pid, Level level, const char* tag,
                                   unsigned int code, const char* format, va_list args)
{
    int index = tableIndex(level);
    buffer[0] = '\0';
    DatagramText text(buffer, kDatagramSize);
    text.add("<%d>", static_cast<int>(kSeverities[index] | facility));
    text.addTime(now);
    text.add("%s[%d]: ", name, pid);
    text.add("%d;%s;0x%08X;", index, tag == nullptr ? "" : tag, code);
    if (format != nullptr) {
        text.addV(format, args);
    }
    if (text.length() < kDatagramSize) {
        return text.length();
    }
    buffer[kDatagramSize - 1] = '\0';
    return kDatagramSize;
}

void SystemLog::log(Level level, const char* tag, unsigned int code, const char* format, ...)
{
    if (level < minimalLogLevel.load(std::memory_order_relaxed)) {
        return;
    }
    va_list args;
    va_start(args, format);
    if (getEnabldLoggingToStdOut()) {
        printLine(output_, kSyslogColours[tableIndex(level)], name_.c_str(), level, tag, code,
                  format, args);
    } else if (socket_ != nullptr) {
        // No lock on this path: each message is one datagram of its own.
        char buffer[kDatagramSize];
        unsigned length = formatDatagram(buffer, facility_, time(nullptr), name_.c_str(), getpid(),
                                         level, tag, code, format, args);
        // A full or missing reader loses the message.
        (void)socket_->write(buffer, length);
    }
    va_end(args);
}
