/*
 * Holds what the log kinds share: limiting a level to the table range, naming it, and printing one
 * coloured line under a mutex.
 */
#include "runtime/Log.h"

#include "runtime/LockGuard.h"
#include "runtime/Mutex.h"

#include <cstdio>

namespace {
// Indexed by Level, so the order must follow the enum.
const char* const kLevelNames[] = {"DEBUG", "NOTICE", "WARNING", "ERROR", "FATAL"};
const char* const kResetColour = "\x1b[m";
}  // namespace

int Log::tableIndex(Level level)
{
    if (level < Debug) {
        return Debug;
    }
    // A cast 7 gives 4, as -1 gave 0 above, so the index stays inside the five names.
    return level > Fatal ? Fatal : level;
}

const char* Log::levelName(Level level)
{
    return kLevelNames[tableIndex(level)];
}

void Log::printLine(Mutex& output, const char* colour, const char* name, Level level,
                    const char* tag, unsigned int code, const char* format, va_list args)
{
    // Held across all the stdio calls, because one line is assembled from several of them.
    LockGuard guard(output);
    printf("%s%s;%s;%s;%08X;", colour, name, levelName(level), tag == nullptr ? "" : tag, code);
    if (format != nullptr) {
        vprintf(format, args);
    }
    puts(kResetColour);
    // Standard output may be fully buffered when it is a pipe or a file; without the flush the
    // line could wait there.
    fflush(stdout);
}
