#pragma once

#include "runtime/Log.h"
#include "runtime/Mutex.h"

#include <string>

// Prints every message as one coloured line on standard output.
class StdoutLog : public Log
{
public:
    explicit StdoutLog(const char* name);

    void log(Level level, const char* tag, unsigned int code, const char* format, ...) override
        __attribute__((format(printf, 5, 6)));

    const char* getName() const { return name_.c_str(); }

    static void setMinimalLogLevel(const Log::Level& level);

    // Messages below this level are dropped; shared by every instance.
    static std::atomic<int> minimalLogLevel;

private:
    Mutex output_;
    std::string name_;
};
