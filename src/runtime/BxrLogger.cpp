#include "runtime/BxrLogger.h"

#include "runtime/LogPool.h"
#include "runtime/SystemLog.h"

#include <csignal>
#include <cstdlib>

namespace bxr {
namespace Log {

Logger::Logger(const char* name)
    : name_(name == nullptr ? "" : name),
      log_(LogPool::getInstance()->getLog(name_.c_str(), SystemLog::kFacilityLocal0))
{}

void Logger::abortProcess()
{
    raise(SIGABRT);
    // A handler that returns must not let terminate() return.
    abort();
}

}  // namespace Log
}  // namespace bxr
