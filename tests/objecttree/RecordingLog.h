/*
 * Formats log messages as they arrive and stores them in order for a test to inspect. A mutex
 * guards the list, so messages may come from other threads while the test reads.
 */
#pragma once

#include "runtime/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// A log instance that keeps every message, formatted, for the test to read.
class RecordingLog : public Log
{
public:
    struct Entry
    {
        Level level;
        std::string tag;
        unsigned int code;
        std::string text;
    };

    // The implicit this is argument 1, so the format is the fifth and its values start at the
    // sixth.
    void log(Level level, const char* tag, unsigned int code, const char* format, ...) override
        __attribute__((format(printf, 5, 6)))
    {
        char text[1024];
        va_list args;
        va_start(args, format);
        // Longer messages are cut to 1023 characters.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        std::lock_guard<std::mutex> guard(mutex_);
        // A std::string must not be built from a null pointer, so a missing tag is stored as
        // empty.
        entries_.push_back({level, tag != nullptr ? tag : "", code, text});
    }

    std::vector<Entry> entries() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};
