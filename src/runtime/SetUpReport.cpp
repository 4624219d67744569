/*
 * Gathers the outcome of a set-up sequence and logs at most one line about it; the destructor
 * calls finish(), so an early return still reports.
 */
#include "runtime/SetUpReport.h"

#include "runtime/Log.h"

#include <utility>

SetUpReport::SetUpReport(Log* log, const char* tag, std::string device)
    : log_(log), tag_(tag), device_(std::move(device))
{}

SetUpReport::~SetUpReport()
{
    finish();
}

bool SetUpReport::check(const ErrorCode& result, const char* step)
{
    ++steps_;
    if (!result.hasError()) {
        return true;
    }
    if (refused_++ == 0) {
        firstStep_ = step;
        firstError_ = result.getValue();
    }
    return false;
}

bool SetUpReport::finish()
{
    if (refused_ != 0 && !told_) {
        log_->log(Log::Error, tag_, firstError_, "%s: %u of %u set-up steps refused, the first: %s",
                  device_.c_str(), refused_, steps_, firstStep_.c_str());
    }
    // Set even when nothing was refused: a later refusal changes the return value but is not
    // logged.
    told_ = true;
    return refused_ == 0;
}
