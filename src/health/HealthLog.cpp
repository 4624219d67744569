/*
 * Hands out the replacement log when one is set, else the main log, decided at each call.
 */
#include "health/HealthLog.h"

#include "runtime/CpuLog.h"

#include <atomic>

namespace {
std::atomic<Log*> replacement{nullptr};
}  // namespace

Log* HealthLog::get()
{
    Log* log = replacement.load();
    return log != nullptr ? log : CpuLog::getLog();
}

void HealthLog::set(Log* log)
{
    replacement.store(log);
}
