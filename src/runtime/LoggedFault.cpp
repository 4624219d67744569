/*
 * Logs a repeated fault only when its state changes: kind_ holds the last logged kind, and raise
 * and clear compare against it. Kinds 2, 2, 5 and then a clear give two warnings and one notice.
 */
#include "runtime/LoggedFault.h"

#include "runtime/Log.h"

#include <utility>

LoggedFault::LoggedFault(const char* tag, std::string source)
    : tag_(tag), source_(std::move(source))
{}

void LoggedFault::raise(Log* log, unsigned int kind, const std::string& text)
{
    if (kind == kind_) {
        return;
    }
    kind_ = kind;
    log->log(Log::Warning, tag_, 0, "%s: %s", source_.c_str(), text.c_str());
}

void LoggedFault::clear(Log* log, const std::string& text)
{
    if (kind_ == 0) {
        return;
    }
    kind_ = 0;
    log->log(Log::Notice, tag_, 0, "%s: %s", source_.c_str(), text.c_str());
}
