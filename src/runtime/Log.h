#pragma once

#include <atomic>
#include <cstdarg>

class Mutex;

// One named log instance. Every message carries a level, a tag naming the
// module or area ("SW", "HW", "DB", ...) and a number of the caller's
// choosing (0, an errno value, an index).
class Log
{
public:
    enum Level : int {
        Debug = 0,
        Notice = 1,
        Warning = 2,
        Error = 3,
        Fatal = 4,
    };

    Log() = default;
    virtual ~Log() = default;
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // format and the arguments follow printf rules. Never blocks on a slow
    // reader and never reports an error to the caller.
    virtual void log(Level level, const char* tag, unsigned int code, const char* format, ...)
        __attribute__((format(printf, 5, 6))) = 0;

    // The flag may change while other threads log; a change holds for the
    // messages that start after it.
    bool getEnabldLoggingToStdOut() const { return toStdout_.load(std::memory_order_relaxed); }
    void setEnabldLoggingToStdOut(bool enabled)
    {
        toStdout_.store(enabled, std::memory_order_relaxed);
    }

protected:
    // Levels outside 0..4 index the tables as the nearest level: above 4 is
    // Fatal, below 0 Debug.
    static int tableIndex(Level level);
    static const char* levelName(Level level);

    // One coloured line on standard output; the mutex keeps the lines of one
    // instance from interleaving.
    static void printLine(Mutex& output, const char* colour, const char* name, Level level,
                          const char* tag, unsigned int code, const char* format, va_list args)
        __attribute__((format(printf, 7, 0)));

private:
    std::atomic<bool> toStdout_{false};
};
