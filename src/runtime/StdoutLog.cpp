#include "runtime/StdoutLog.h"

namespace {
const char* const kColours[] = {
    "\x1b[7;49;93m",  // Debug: reverse video, bright yellow
    "\x1b[m",         // Notice: plain
    "\x1b[22;33m",    // Warning: yellow
    "\x1b[22;31m",    // Error: red
    "\x1b[1;31;40m",  // Fatal: bold red on black
};
}  // namespace

std::atomic<int> StdoutLog::minimalLogLevel{Log::Debug};

StdoutLog::StdoutLog(const char* name) : name_(name == nullptr ? "" : name) {}

void StdoutLog::setMinimalLogLevel(const Log::Level& level)
{
    minimalLogLevel.store(level, std::memory_order_relaxed);
}

void StdoutLog::log(Level level, const char* tag, unsigned int code, const char* format, ...)
{
    if (level < minimalLogLevel.load(std::memory_order_relaxed)) {
        return;
    }
    va_list args;
    va_start(args, format);
    printLine(output_, kColours[tableIndex(level)], name_.c_str(), level, tag, code, format, args);
    va_end(args);
}
